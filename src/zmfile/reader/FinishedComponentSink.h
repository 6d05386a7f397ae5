// Told by the tree builder, on the thread that builds, about the components
// of the asset list as each is complete, so another thread may read them
// while the rest of the file is still read.
//
// A component handed over is not changed or freed without a call first:
// OnComponentChanging before the builder changes it (the completion's merge
// of behaviour parameters), OnTreeDiscarded before any of them is freed or
// the tree is given up for another. Both may wait for a reader to finish.
#pragma once

class CCFNode;

class IFinishedComponentSink {
public:
    virtual ~IFinishedComponentSink() = default;
    // A component of the asset list, attached and complete.
    virtual void OnComponentFinished(const CCFNode& node) = 0;
    virtual void OnComponentChanging(const CCFNode& node) = 0;
    virtual void OnTreeDiscarded() = 0;
};
