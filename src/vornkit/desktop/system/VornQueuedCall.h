#pragma once

#include <functional>
#include <utility>

#include "vornkit/core/VornThreadHandOff.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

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
