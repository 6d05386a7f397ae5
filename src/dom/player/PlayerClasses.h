// Installs the script classes that show the player's window and mouse.
#pragma once

void InstallPlayerScriptClasses();
