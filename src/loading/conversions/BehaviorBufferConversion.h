// Behaviour scripts between the canonical form and live behaviours: the
// script with its name, language and version, the behaviour's parameters,
// and the actions (each with its own parameters) and events it publishes.
#pragma once

#include <memory>

#include "components/behavior/Behavior.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

class IActivationHost;

// A behaviour for the host filled from the node. A parameter record without
// a value raises the canonical-form exception.
std::unique_ptr<CBehavior> CFToBehavior(const CCFScriptBufferNode& node, IActivationHost* host);
std::unique_ptr<CCFScriptBufferNode> CFScriptBufferNodeFromBehaviorBuffer(CBehavior& behavior);
