#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <gtest/gtest.h>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"

// What a listener sees while one published field of a part is assigned: "changed" for the part's own signal of
// that field, with whether the new value was already stored at that moment ("changed:new").
template <typename Part>
std::vector<std::string> publishingTrace(Part& part, void (Part::*changed)(), const std::function<void()>& assign,
                                         const std::function<bool()>& newValueStored)
{
    std::vector<std::string> events;
    const auto stored = [&] { return newValueStored() ? std::string("new") : std::string("old"); };
    const QMetaObject::Connection own =
        QObject::connect(&part, changed, [&] { events.push_back("changed:" + stored()); });
    assign();
    QObject::disconnect(own);
    return events;
}

// One published field of a part: how to assign a new value and how to tell it is stored.
template <typename Part>
struct PublishedFieldCase {
    std::string name;
    void (Part::*changed)();
    std::function<void(Part&)> assign;
    std::function<bool(const Part&)> newValueStored;
};

// Every case signals once from the part, after the value is stored.
template <typename Part>
void expectEachFieldPublishes(Part& part, const std::vector<PublishedFieldCase<Part>>& cases)
{
    for (const PublishedFieldCase<Part>& field : cases) {
        const std::vector<std::string> trace = publishingTrace(
            part, field.changed, [&] { field.assign(part); }, [&] { return field.newValueStored(part); });
        EXPECT_EQ(trace, (std::vector<std::string>{"changed:new"})) << field.name;
    }
}
