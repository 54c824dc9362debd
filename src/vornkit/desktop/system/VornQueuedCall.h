#pragma once

#include <functional>
#include <utility>

#include "vornkit/core/VornThreadHandOff.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

// Runs `body` later on `receiver`'s thread, from its event loop, and only if the receiver still exists then:
// how work done elsewhere hands its result back.
inline void vornPostQueued(QObject* receiver, std::function<void()> body)
{
    QPointer<QObject> alive(receiver);
    QMetaObject::invokeMethod(receiver, vornHandedOff([alive, body = std::move(body)]() {
                                  if (alive) {
                                      body();
                                  }
                              }),
                              Qt::QueuedConnection);
}

// Runs `work` on one of `pool`'s threads, seen by ThreadSanitizer to follow everything this thread did before: the
// one way the project's code hands work to a Qt thread pool.
inline void vornStartWorker(QThreadPool& pool, std::function<void()> work)
{
    pool.start(vornHandedOff(std::move(work)));
}
