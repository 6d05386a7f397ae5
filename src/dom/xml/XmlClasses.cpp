/*
 * Puts two entries into the script class table, keyed by ClassId; the second pairs the class's own
 * Register with ReleaseStatics.
 */
#include "dom/xml/XmlClasses.h"

#include "dom/xml/XMLScriptObject.h"
#include "script/engine/ScriptClassTable.h"

void InstallXmlScriptClasses()
{
    InstallScriptClassRegistration(CXMLNodeScriptObject::ClassId, ScriptClassRegistrationOf<CXMLNodeScriptObject>());
    InstallScriptClassRegistration(CXMLScriptObject::ClassId,
                                   {&CXMLScriptObject::Register, &CXMLScriptObject::ReleaseStatics});
}
