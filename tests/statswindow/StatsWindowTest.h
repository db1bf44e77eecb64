/*
 * Makes the statistics window tests known to Qt Test, which runs each private slot as a test; the
 * slot ending in _data fills the table for its namesake.
 */
#pragma once

#include <QObject>

class StatsWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void showsTheProjectsOfTheLast30Days();
    void headerSortsByAnyColumn();
    void choosingAProjectShowsItsCharts();
    void periodAndAccountFilters();
    void todayEndsAtTheClocksMidnight();
    void copiesAndExportsTheTable();
    void recordsOfThisClientAndOthersComeIn();
    void anotherProgramsFirstRecordComesIn_data();
    void anotherProgramsFirstRecordComesIn();
    void waitBucketsHoldEveryWait();
    void aHostileTitleShowsAsWritten();
};
