#pragma once

#include <QObject>

class HistoryWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();
    void showsNewestFirstInTheColumns();
    void readsPagesNotEverything();
    void filterBoxSelectsRows_data();
    void filterBoxSelectsRows();
    void projectAndDateFilters();
    void copiesNumberAndCode();
    void exportsTheFilteredRowsAsCsv();
    void exportToAFolderThatIsNotThereSaysSo();
    void ownRecordsAppearAtOnce();
    void forwardingRecorderPassesEverythingOn();
    void otherProgramsRecordsAppearSoon();
    void footerSumsRentalsPerProject();
    void forgottenHistoryEmptiesTheTable();
    void cells_data();
    void cells();
    void csvFields_data();
    void csvFields();
    void amounts_data();
    void amounts();
};
