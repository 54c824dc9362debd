#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <gtest/gtest.h>

#include "kelo/app/viewmodels/KeloStudioViewModel.h"

// What a listener sees while one published field of a part is assigned: "will" for the view model's will-change
// signal and "changed" for the part's own signal of that field, each with whether the new value was already
// stored at that moment ("will:old", "changed:new").
template <typename Part>
std::vector<std::string> publishingTrace(KeloStudioViewModel& vm, Part& part, void (Part::*changed)(),
                                         const std::function<void()>& assign,
                                         const std::function<bool()>& newValueStored)
{
    std::vector<std::string> events;
    const auto stored = [&] { return newValueStored() ? std::string("new") : std::string("old"); };
    const QMetaObject::Connection will =
        QObject::connect(&vm, &KeloStudioViewModel::willChange, [&] { events.push_back("will:" + stored()); });
    const QMetaObject::Connection own =
        QObject::connect(&part, changed, [&] { events.push_back("changed:" + stored()); });
    assign();
    QObject::disconnect(will);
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

// Every case announces itself once, before the value is stored, and then signals once from the part.
template <typename Part>
void expectEachFieldPublishes(KeloStudioViewModel& vm, Part& part, const std::vector<PublishedFieldCase<Part>>& cases)
{
    for (const PublishedFieldCase<Part>& field : cases) {
        const std::vector<std::string> trace = publishingTrace(
            vm, part, field.changed, [&] { field.assign(part); }, [&] { return field.newValueStored(part); });
        EXPECT_EQ(trace, (std::vector<std::string>{"will:old", "changed:new"})) << field.name;
    }
}
