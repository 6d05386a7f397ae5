// The script classes this folder makes for every presentation: the
// "collection" class of the children collections, the "context" class of
// their timelines, the event classes "ZVEvent" and "EventSource", and the
// withdrawn "Asset". The component classes themselves build on
// CAssetScriptObject and CNodeScriptObject elsewhere.
#pragma once

void InstallAssetScriptClasses();
