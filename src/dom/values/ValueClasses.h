// Installs the value classes (Color, Vector, Vector2, ReadOnlyVector,
// Matrix, Rotation) into the script class table, so that every presentation
// whose scripting starts registers them.
#pragma once

void InstallValueScriptClasses();
