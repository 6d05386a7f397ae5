// The script classes this folder makes for every presentation: the
// "collection" class of the children collections and the "context" class of
// their timelines, and the event classes "ZVEvent" and "EventSource". The component classes themselves build on
// CAssetScriptObject and CNodeScriptObject elsewhere.
#pragma once

void InstallAssetScriptClasses();
