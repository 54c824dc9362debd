#pragma once

// Marks a widget that tracks mouse drags itself: a draggable floating panel never starts moving from inside one.
class VornCustomDragTrackingView {
public:
    virtual ~VornCustomDragTrackingView() = default;
};
