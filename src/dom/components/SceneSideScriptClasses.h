// The script classes of the scene's content that are not the scene's own:
// "Image", "AnimationTrack", "Layer", "Light", "Text" and "Material".
#pragma once

void InstallSceneSideScriptClasses();
