// Installs the XML classes (XMLNode, XML) into the script class table, so
// that every presentation whose scripting starts registers them.
#pragma once

void InstallXmlScriptClasses();
