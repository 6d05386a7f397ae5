// The script classes that stand for components ("scene", "Camera", "Model",
// "Sound", ...), installed in the process-wide class table under their
// components' type codes, so the DOM manager makes each bound component an
// object of its kind's class.
#pragma once

void InstallComponentScriptClasses();
