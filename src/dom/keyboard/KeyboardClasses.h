// The keyboard classes "Key" and "yyz", installed in the class table so that
// every presentation's DOM manager registers them and publishes "Key".
#pragma once

void InstallKeyboardScriptClasses();
