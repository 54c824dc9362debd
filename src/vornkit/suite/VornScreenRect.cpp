/*
 * Builds a rectangle with non-negative size and codes it to and from a JSON object, with one key
 * table serving both directions.
 */
#include "vornkit/suite/VornScreenRect.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& screenRectFields()
{
    using VornJsonFields::field;
    using R = VornScreenRect;
    static const auto table = VornJsonFields::table<R>(
        "", field("x", &R::x), field("y", &R::y), field("width", &R::width), field("height", &R::height));
    return table;
}

} // namespace

VornScreenRect VornScreenRect::make(double x, double y, double width, double height)
{
    // Only the size changes, the origin stays: (10, 20, -5, 8) becomes (10, 20, 0, 8).
    return {x, y, width < 0 ? 0 : width, height < 0 ? 0 : height};
}

Json VornScreenRect::toJson() const
{
    return encodeFields(*this, screenRectFields());
}

VornScreenRect VornScreenRect::fromJson(const Json& value)
{
    return decodeFields(value, screenRectFields());
}
