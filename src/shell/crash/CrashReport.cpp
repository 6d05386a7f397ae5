/*
 * Turns a collected crash report into one XML document. BuildDocument writes the contact, the
 * description, the optional program and system parts and the stack in a fixed order, and the
 * instance and module types append themselves to the same string at the indent they are given. The
 * text stays UTF-16 until a caller converts it.
 */
#include "shell/crash/CrashReport.h"

#include "shell/crash/XmlText.h"
#include "shell/prefs/FileVersion.h"

void CModuleInfo::WriteXml(std::u16string& out, int level) const
{
    AppendTabs(out, level);
    out += u"<Module";
    AppendXmlAttribute(out, u"moduleName", name);
    std::string version;
    for (int i = 0; i < 4; ++i)
        version += (i ? "." : "") + std::to_string(this->version[i]);
    AppendXmlAttribute(out, u"moduleVersion", version);
    out += u"/>\n";
}

void CReportInstance::WriteXml(std::u16string& out, int level) const
{
    AppendTabs(out, level);
    out += u"<Instance";
    AppendXmlAttribute(out, u"name", name);
    AppendXmlAttribute(out, u"instanceType", std::string("Release"));
    out += u">\n";
    for (const CModuleInfo& module : modules)
        module.WriteXml(out, level + 1);
    // Children nest to any depth, each one tab deeper than its parent.
    for (const CReportInstance& child : children)
        child.WriteXml(out, level + 1);
    AppendTabs(out, level);
    out += u"</Instance>\n";
}

CReportInstance CreateReportInstance(const CString& containerName, const CString& moduleName)
{
    CReportInstance instance;
    instance.name = containerName;
    CModuleInfo module;
    std::u16string given = moduleName.ToU16String();
    const size_t slash = given.find_last_of(u"/\\");
    module.givenName = moduleName;
    // Both kinds of slash count, so "bin/app" and "bin\app" give "app"; a name without one is kept
    // whole.
    module.name = CString(given.substr(slash == std::u16string::npos ? 0 : slash + 1));
    // The program's own version record.
    const CModuleVersion version = GetProgramVersion();
    const uint32_t numbers[4] = {version.GetMajor(), version.GetMinor(), version.GetBuild(), version.GetRevision()};
    for (int i = 0; i < 4; ++i)
        module.version[i] = static_cast<int32_t>(numbers[i]);
    instance.modules.push_back(module);
    return instance;
}

CString CCrashReport::BuildDocument() const
{
    std::u16string out = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<crashreport>\n\t<contact";
    AppendXmlAttribute(out, u"emailAddress", email);
    out += u"/>\n\t<description";
    AppendXmlAttribute(out, u"errorString", errorText);
    out += u">\n\t\t";
    // The limit counts UTF-16 units and cuts only this copy; the description field keeps its full
    // length.
    std::u16string text = description.ToU16String();
    if (text.size() > static_cast<size_t>(kMaxDescriptionLength))
        text.resize(static_cast<size_t>(kMaxDescriptionLength));
    AppendCData(out, u"\n" + text + u"\n\t\t");
    out += u"\n\t</description>\n";
    if (instance)
        instance->WriteXml(out, 1);
    // Collected data alone is not enough: without the user's choice the machine's details stay out
    // of the document.
    if (includeSystemInfo && systemInfo)
        systemInfo->WriteXml(out, 1);
    out += u"\t<stacktrace>\n\t\t";
    AppendCData(out, u"\n" + stackText.ToU16String() + u"\n\t\t");
    out += u"\n\t</stacktrace>\n</crashreport>";
    return CString(out);
}
