#include "vornkit/suite/VornScreenRect.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornScreenRect VornScreenRect::make(double x, double y, double width, double height)
{
    return {x, y, width < 0 ? 0 : width, height < 0 ? 0 : height};
}

Json VornScreenRect::toJson() const
{
    return Json {{"x", finite(x, "x")}, {"y", finite(y, "y")}, {"width", finite(width, "width")},
                 {"height", finite(height, "height")}};
}

VornScreenRect VornScreenRect::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    return strictly({}, [&] {
        return VornScreenRect {VornJson::requireDouble(o, "x"), VornJson::requireDouble(o, "y"),
                               VornJson::requireDouble(o, "width"), VornJson::requireDouble(o, "height")};
    });
}
