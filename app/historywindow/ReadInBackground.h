#pragma once

// A read of the history for a window: the query runs on the reader's thread, its result is
// handed to the window's thread. Header-only.

#include <QMetaObject>
#include <QObject>
#include <utility>

#include "app/historywindow/HistoryReader.h"

namespace vorpa {

// Runs `query` on the reader's thread and hands its result to `apply` on `receiver`'s, unless
// `receiver` is gone by then.
template <typename Query, typename Apply>
void readInBackground(HistoryReader& reader, QObject* receiver, Query query, Apply apply) {
    reader.post([receiver, query = std::move(query),
                 apply = std::move(apply)](HistoryStore* store) {
        auto result = query(store);
        QMetaObject::invokeMethod(
            receiver, [apply, result = std::move(result)]() mutable { apply(std::move(result)); },
            Qt::QueuedConnection);
    });
}

}  // namespace vorpa
