/*
 * Qt Test runs these private slots as tests, each between init() and cleanup(), which give it a
 * fresh history folder and store.
 */
#pragma once

#include <QObject>

class HistoryWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();
    void showsNewestFirstInTheColumns();
    void readsPagesNotEverything();
    /* Tied to filterBoxSelectsRows() by name alone: rename both together. */
    void filterBoxSelectsRows_data();
    void filterBoxSelectsRows();
    void projectAndDateFilters();
    void copiesNumberAndCode();
    void exportsTheFilteredRowsAsCsv();
    void exportIsTheUsersAlone();
    void exportGuardsEveryFormula();
    void exportToAFolderThatIsNotThereSaysSo();
    void ownRecordsAppearAtOnce();
    void forwardingRecorderPassesEverythingOn();
    void otherProgramsRecordsAppearSoon();
    void footerSumsRentalsPerProject();
    void footerKeepsEveryDecimalOfThePrices();
    void forgottenHistoryEmptiesTheTable();
    void hostileTextShowsAsWritten();
    /* Each row is one run of cells(), its kind carried as an int. */
    void cells_data();
    void cells();
};
