// One canonical-form node into one property container and back, behaviour
// parameters included. Property identifiers cross through the run-time /
// canonical-form id table; values through the single-value conversions.
#pragma once

class CCFNode;
class CCFSnapshotContext;
class CPropertyContainer;
class CVAsset;

// Every node property with a run-time counterpart is stored with
// SetPropertyAndNotify (listeners hear of each change); others are skipped.
// Vectors, rotations and colours arrive as shared values whose objects
// nobody else holds. Each parameter record with a value is added to the
// container's parameters (over one of the same name).
void CFNodeToPropertyContainer(const CCFNode& node, CPropertyContainer& container);

// Puts the container's properties on the node: with storedOnly only what the
// container stores, otherwise every identifier it lists, each read through
// GetProperty (so a memento writes inherited and default values too). Then
// one record per parameter; with a context, parameters naming an asset are
// rewritten as references (relative to the target when the context's option
// asks for it). An identifier without a canonical-form counterpart raises
// the generic failure; the node keeps what was written before.
void PropertyContainerToCFNode(const CPropertyContainer& container, CCFNode& node, const CCFSnapshotContext* context,
                               bool storedOnly, CVAsset* target = nullptr);
