#pragma once

#include <functional>
#include <utility>

#include "vornkit/core/VornThreadHandOff.h"

#include <QCoreApplication>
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

// Runs `body` later on the main thread, from its event loop; dropped when the application is gone. Results of
// plain threads come back this way, or through vornPostQueued to the object they are for.
inline void vornPostToApplication(std::function<void()> body)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        vornPostQueued(application, std::move(body));
    }
}

// Runs `work` on one of `pool`'s threads, seen by ThreadSanitizer to follow everything this thread did before: the
// one way the project's code hands work to a Qt thread pool.
inline void vornStartWorker(QThreadPool& pool, std::function<void()> work)
{
    pool.start(vornHandedOff(std::move(work)));
}
