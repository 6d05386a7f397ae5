// Animation keys between the canonical form and live animation tracks.
#pragma once

#include <memory>

#include "components/animation/AnimationTrack.h"
#include "zmfile/payloads/CFAnimBufferNode.h"

class IActivationHost;

// A track for the host with one key per node key, in the track's time order.
std::unique_ptr<CAnimationTrack> CFToAnimationTrack(const CCFAnimBufferNode& node, IActivationHost* host);
// A node with one key per track key, sorted, with control values from the eases.
std::unique_ptr<CCFAnimBufferNode> CFAnimBufferNodeFromBuffer(CAnimationTrack& track);
