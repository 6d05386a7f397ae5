#include "dom/xml/XMLScriptObject.h"

#include <string>
#include <string_view>

#include "dom/xml/XmlScriptTestSupport.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/net/SourceName.h"
#include "script/engine/ScriptObjectCount.h"

namespace {

// The handlers a document gets in these tests: each call is reported as a
// line of its own ("progress 1024", "complete", "error XML Load Error: 8").
constexpr const char16_t* kRecordingHandlers =
    u"function watch(d) {"
    u" d.onLoadProgress = function (n) { report('progress ' + n); };"
    u" d.onLoadComplete = function () { report('complete ' + this.name + ' ' + this.nodeCount); };"
    u" d.onLoadError = function () { report('error ' + this.errorString); };"
    u" return d; }";

class XMLScript : public XmlScriptTest {
protected:
    void SetUp() override
    {
        XmlScriptTest::SetUp();
        ASSERT_TRUE(scratch.Path().is_absolute());
        services.baseURL = CString::FromAnsi(("file://" + scratch.Of("show.zm")).c_str());
        ASSERT_EQ(Global(kRecordingHandlers), u"");
    }
    std::vector<std::u16string> Reports()
    {
        std::vector<std::u16string> reports = ReportedTexts();
        ReportedTexts().clear();
        return reports;
    }

    CScratchDirectory scratch;
};

using Lines = std::vector<std::u16string>;

TEST_F(XMLScript, ParsedDocumentsAreWrittenBackAsTheyWere)
{
    const char16_t* documents[] = {
        u"<a></a>",
        u"<a x=\"1\" y=\"two words\"><t>text</t><b></b><c z=\"\"></c></a>",
        u"<\u6587\u66f8 \u5c5e\u6027=\"\u5024 \u00e9\"><t>\u0442\u0435\u043a\u0441\u0442 \u20ac \U0001F600</t>"
        u"<b>\u00fc</b></\u6587\u66f8>",
        u"<a q=\"&quot;&amp;&lt;&gt;'\">&amp; &lt;tag&gt; &quot;quoted&quot; 'single'</a>",
        u"<a v=\"tab&#9;line&#10;cr&#13;\">line\nnext&#13;</a>",
        u"<a><b>\u00a0x</b></a>",
    };
    for (const char16_t* document : documents) {
        SCOPED_TRACE(CString(document).ToUtf8());
        const std::u16string script = std::u16string(u"var d = new XML(") + u"'" + [&] {
            std::u16string escaped;
            for (const char16_t* c = document; *c; ++c) {
                if (*c == u'\'' || *c == u'\\')
                    escaped += u'\\';
                escaped += *c == u'\n' ? std::u16string(u"\\n") : std::u16string(1, *c);
            }
            return escaped;
        }() + u"'); d.error + ' ' + d.toString()";
        EXPECT_EQ(Global(script.c_str()), u"false " + std::u16string(document));
    }
}

// same(a, b): two trees with equal names, texts, attributes in order and
// children in order.
constexpr const char16_t* kSameTree =
    u"function same(a, b) {"
    u" if (a.name !== b.name || a.text !== b.text || a.attributeCount !== b.attributeCount ||"
    u"     a.nodeCount !== b.nodeCount) return false;"
    u" for (var i = 0; i < a.attributeCount; ++i)"
    u"  if (a.attributes[i] !== b.attributes[i] || a.getAttribute(i) !== b.getAttribute(i))"
    u"   return false;"
    u" for (var j = 0; j < a.nodeCount; ++j) if (!same(a.getNode(j), b.getNode(j))) return false;"
    u" return true; }";

// A document in one of the encodings a load reads, as the bytes of its file.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Loaded from a file in any encoding, a tree writes a text that parses back
// into the same tree: names, attributes in order, texts (a parent's too, the
// text after its last child) and children. Expat takes a few characters
// (U+00AA, U+00B5, U+00BA) as name characters in UTF-16 and Latin-1 but not
// in UTF-8, so the written text must reach it as the load's did.
TEST_F(XMLScript, LoadedTreesReadBackTheSameFromTheirText)
{
    const std::u16string wide =
        u"<\u00b5 \u00ba=\"\u00aa\" \u5c5e\u6027=\"\u5024 &amp; &#9;\">\n"
        u"  <\u00aa\u00b7x>\u00b5 \u00e9t\u00e9 \U0001F600 &lt;&#13;</\u00aa\u00b7x>\n"
        u"  <\u65e5\u672c/>\n"
        u"\u00bfqu\u00e9? \u20ac</\u00b5>";
    const struct {
        const char* file;
        std::string bytes;
    } documents[] = {
        {"utf8.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<katalog sprache=\"d\xC3\xA9\" q='\"'>\n  <b\xC3\xBC"
         "cher>\n"
         "    <titel lang=\"\xE6\x97\xA5\">\xC3\x84rger &amp; \xE2\x82\xAC</titel>\n"
         "  </b\xC3\xBC"
         "cher>\n  tail \xF0\x9F\x98\x80\n</katalog>"},
        {"utf16le.xml", Utf16Bytes(wide, false)},
        {"utf16be.xml", Utf16Bytes(wide, true)},
        {"bare16.xml", Utf16Bytes(u"<\u00b5/>", false)},
        {"latin1.xml",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
         "<\xBA \xAA=\"\xB5\"><caf\xE9 x=\"\xA0\">cr\xE8me \xBF</caf\xE9>\xB5\xBA</\xBA>"},
    };
    ASSERT_EQ(Global(kSameTree), u"");
    for (const auto& document : documents) {
        SCOPED_TRACE(document.file);
        scratch.Write(document.file, document.bytes);
        const std::u16string script = u"var d = new XML(); d.load('" + CString::FromAnsi(document.file).ToU16String() +
                                      u"'); var again = new XML(d.toString());"
                                      u" [d.error, d.errorString, d.name !== 'root', again.error,"
                                      u" again.errorString, same(d, again)].join()";
        EXPECT_EQ(Global(script.c_str()), u"false,,true,false,,true") << CString(Global(u"d.toString()")).ToUtf8();
    }
}

// A script names elements and attributes only as a parse would read them:
// each name is taken by the name setter and by addAttribute exactly when
// "<name/>" parses into an element of that name; others are script error 3.
TEST_F(XMLScript, ScriptsNameNodesAndAttributesOnlyAsAParseWould)
{
    ASSERT_EQ(Global(u"function judge(name) {"
                     u" var n = new XMLNode(), out = [];"
                     u" try { n.name = name; out.push('taken'); } catch (e) { out.push(e.message); }"
                     u" try { n.addAttribute(name, 'v'); out.push('taken'); } catch (e) { out.push(e.message); }"
                     u" var d = new XML('<' + name + '/>');"
                     u" out.push(!d.error && d.name === name && d.attributeCount === 0 ? 'parses' : 'refused');"
                     u" return out.join() + ' ' + (n.name === name) + ' ' + n.attributeCount; }"),
              u"");
    const struct {
        const char16_t* literal;  // the name, as a script writes it
        bool taken;
    } names[] = {
        {u"'a'", true},
        {u"'_x'", true},
        {u"':a'", true},
        {u"'a:b:c'", true},
        {u"'A-b.c9'", true},
        {u"''", false},
        {u"'1a'", false},
        {u"'-a'", false},
        {u"'.a'", false},
        {u"'a b'", false},
        {u"'<'", false},
        {u"'a>'", false},
        {u"'a/'", false},
        {u"'a=\"1\"'", false},
        {u"'x&y'", false},
        {u"'a\\tb'", false},
        // Beyond ASCII: the characters the UTF-16 a parse reads takes.
        {u"'\\u00b5'", true},
        {u"'\\u00ba\\u00aa'", true},
        {u"'\\u00aa\\u00b7x'", true},
        {u"'caf\\u00e9'", true},
        {u"'\\u540d\\u524d'", true},
        {u"'a\\u0301'", true},
        {u"'\\u00b7x'", false},
        {u"'\\u00d7'", false},
        {u"'\\u00a0'", false},
        {u"'\\u0301a'", false},
        {u"'\\ud840\\udc00'", false},
        {u"'\\ud800'", false},
        {u"'a\\uffff'", false},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(CString(row.literal).ToUtf8());
        EXPECT_EQ(Global((u"judge(" + std::u16string(row.literal) + u")").c_str()),
                  row.taken ? u"taken,taken,parses true 1" : u"Invalid Argument,Invalid Argument,refused false 0");
    }
}

// Texts and attribute values hold only characters XML carries; a refused
// one leaves the node as it was. A lone surrogate is refused by a parse too:
// the parser would read it with the next unit as one character.
TEST_F(XMLScript, TextsHoldOnlyWhatXmlCarries)
{
    RunRows({
        {u"var n = new XMLNode(); n.text = 'kept'; n.addAttribute('v', 'kept');"
         u"['\\u0001', '\\u001f', '\\uffff', 'a\\ufffe', '\\udc00', '\\ud83d', '\\ud83da', '\\ud83d\\ud83d\\ude00']"
         u".map(function (t) { var out = [];"
         u" try { n.text = t; out.push('taken'); } catch (e) { out.push(e.message); }"
         u" try { n.setAttribute('v', t); out.push('taken'); } catch (e) { out.push(e.message); }"
         u" try { n.addAttribute('w', t); out.push('taken'); } catch (e) { out.push(e.message); }"
         u" return out.join(); }).filter(function (r, i, all) { return all.indexOf(r) === i; })"
         u".concat([n.text, n.getAttribute('v'), n.attributeCount]).join('|')",
         u"Invalid Argument,Invalid Argument,Invalid Argument|kept|kept|1"},
        {u"n.text = '\\t\\n\\r \\ud83d\\ude00'; n.setAttribute('v', n.text);"
         u"[n.text === '\\t\\n\\r \\ud83d\\ude00', n.getAttribute(0) === n.text].join()",
         u"true,true"},
        {u"var d = new XML('<a>\\ud83da</a>'); [d.error, d.errorString, d.name].join()",
         u"true,not well-formed (invalid token) (1),root"},
        {u"d = new XML('<a>\\n\\r\\n\\r<b/>\\udc00</a>'); d.errorString", u"not well-formed (invalid token) (4)"},
    });
}

// Whatever a script builds, from any names and texts it may give, writes a
// text that parses back into the same tree.
TEST_F(XMLScript, BuiltTreesReadBackTheSameFromTheirText)
{
    ASSERT_EQ(Global(kSameTree), u"");
    EXPECT_EQ(Global(u"function node(name, text) { var n = new XMLNode(); n.name = name; n.text = text; return n; }"
                     u"var top = node('\\u00b5:top', 'after \\r\\n & <kids> ]]> \\u00a0 \\ud83d\\ude00\\t');"
                     u"top.addAttribute('\\u00aa\\u00b7x', 'q\"<&>\\t\\n\\r \\u00a0\\'');"
                     u"top.addAttribute('_', '');"
                     u"var kid = node('\\u540d\\u524d', ' '); kid.addAttribute('a-b.c', '\\u20ac');"
                     u"kid.addNode(node('caf\\u00e9', '')); top.addNode(kid); top.addNode(node(':x', '\\n'));"
                     u"var again = new XML(top.toString());"
                     u"[again.error, again.errorString, same(top, again), same(top.copyNode(), again)].join()"),
              u"false,,true,true");
}

bool LiveScriptObjectsNative(CScriptCallArgs& args)
{
    CScriptTypeConverter::IntToJsval(static_cast<int32_t>(ScriptObjectClassRecord().GetLiveCount()), args.Result());
    return true;
}

// A document tells the engine what it holds, so a script that makes many
// large ones has them collected while it runs, not only once the engine's
// own small objects fill its heap. 600 documents with a text of 128 KiB:
// 75 MiB if none went.
TEST_F(XMLScript, LargeDocumentsAreCollectedWhileAScriptMakesThem)
{
    ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"liveScriptObjects"), &LiveScriptObjectsNative, 0));
    EXPECT_EQ(Global(u"var text = new Array(65537).join('x'); var before = liveScriptObjects();"
                     u" for (var i = 0; i < 600; ++i) new XML().text = text;"
                     u" liveScriptObjects() - before < 450"),
              u"true");
}

TEST_F(XMLScript, WhatATreeHoldsAfterParsing)
{
    RunRows({
        {u"var d = new XML(); [d.name, d.nodeCount, d.error, d.async].join()", u"root,0,false,false"},
        {u"d = new XML(\"<a x='1'><b/></a>\"); [d.name, d.getAttribute('x'), d.nodeCount, d.b.name].join()",
         u"a,1,1,b"},
        // Text is what follows the last child; what comes before a start tag is dropped.
        {u"d = new XML('<a>x<b>y</b>z</a>'); [d.text, d.b.text].join()", u"z,y"},
        {u"d = new XML('<a>\\n  <b>y</b>\\n</a>'); JSON.stringify(d.text)", u"\"\\n\""},
        {u"d = new XML('<a><![CDATA[<raw>]]></a>'); d.text", u"<raw>"},
        {u"d = new XML('<a z=\"1\" y=\"2\" x=\"3\"/>'); d.attributes.join()", u"z,y,x"},
        // Parsing again merges into the document and appends after its children.
        {u"d = new XML('<a x=\"1\"><b/></a>'); d.parse('<c y=\"2\"><e/></c>');"
         u" [d.name, d.attributes.join(), d.nodes.map(function (n) { return n.name; }).join()].join('|')",
         u"c|x,y|b,e"},
        {u"d.parse(''); [d.error, d.nodeCount].join()", u"false,2"},
        {u"d.toString(1)", u"error: Incorrect Number of Arguments"},
        {u"d.parse()", u"error: Incorrect Number of Arguments"},
    });
}

TEST_F(XMLScript, MalformedAndTruncatedDocuments)
{
    RunRows({
        {u"var d = watch(new XML()); d.parse('<a>\\n<b></c></a>'); [d.error, d.errorString, d.name, "
         u"d.nodeCount].join()",
         u"true,mismatched tag (2),a,1"},
        // A document cut short inside its elements is complete as far as it
        // goes: the open elements are kept, the text after the last tag is not.
        {u"d.parse('<doc><item id=\"1\">one</item><item id=\"2\">tw'); [d.error, d.name, d.nodeCount,"
         u" d.getNode(2).getAttribute('id'), JSON.stringify(d.getNode(2).text)].join()",
         u"false,doc,3,2,\"\""},
        {u"d.parse('<a'); [d.error, d.errorString].join()", u"true,unclosed token (1)"},
    });
    EXPECT_EQ(Reports(), (Lines{u"error mismatched tag (2)", u"complete doc 3", u"error unclosed token (1)"}));
}

TEST_F(XMLScript, HandlersAreFunctionsAndStay)
{
    RunRows({
        {u"var d = new XML(); var f = function () {}; d.onLoadComplete = f; d.onLoadComplete = null;"
         u" d.onLoadComplete = undefined; d.onLoadComplete === f",
         u"true"},
        {u"d.onLoadError === null", u"true"},
        {u"d.onLoadError = new XMLNode()", u"error: Invalid Type Assignment"},
        {u"d.onLoadError === null", u"true"},
        {u"[d.load(), d.post(1, 2)].length", u"error: Incorrect Number of Arguments"},
    });
    // The document's handlers live as long as the document, with no other reference.
    EXPECT_EQ(Global(u"var kept = new XML(); kept.onLoadComplete = function () { report('still here'); }; f = null;"),
              u"");
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Global(u"kept.parse('<a/>'); 1"), u"1");
    EXPECT_EQ(Reports(), Lines{u"still here"});
}

TEST_F(XMLScript, LocalLoadsStayInThePresentationsFolder)
{
    std::string body = "<list>";
    for (int i = 0; i < 621; ++i)
        body += "<i/>";
    body += "   </list>";
    ASSERT_EQ(body.size(), 2500u);
    scratch.Write("data.xml", body);
    std::filesystem::create_directory(scratch.Path() / "sub");
    scratch.Write("sub/data.xml", body);

    EXPECT_EQ(Global(u"var d = watch(new XML('<old><x/></old>')); d.load('data.xml'); [d.error, d.name].join()"),
              u"false,list");
    EXPECT_EQ(Reports(), (Lines{u"progress 0", u"progress 1024", u"progress 2048", u"progress 2500", u"progress 2500",
                                u"complete list 621"}));

    // A sub-folder and other folders are refused, and so is the folder
    // written with other capitals: on this file system it is another one.
    EXPECT_EQ(Global(u"d.load('sub/data.xml'); [d.error, d.errorString, d.nodeCount].join()"),
              u"true,XML Load Error: 8,0");
    EXPECT_EQ(Global(u"d.load('/etc/hostname'); d.errorString"), u"XML Load Error: 8");
    std::u16string folded = CString::FromAnsi(scratch.Path().string().c_str()).ToU16String();
    for (char16_t& c : folded)
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    EXPECT_EQ(Global((u"d.load('" + folded + u"/data.xml'); d.errorString").c_str()), u"XML Load Error: 8");
    EXPECT_EQ(Reports(), (Lines{u"error XML Load Error: 8", u"error XML Load Error: 8", u"error XML Load Error: 8"}));
}

// Escapes decoded twice, or a link, used to lead out of the folder.
TEST_F(XMLScript, NoEscapeOrLinkLeadsOutOfThePresentationsFolder)
{
    CScratchDirectory outside;
    outside.Write("secret.xml", "<secret/>");
    std::filesystem::create_symlink(outside.Path() / "secret.xml", scratch.Path() / "out.xml");
    std::filesystem::create_symlink(outside.Path(), scratch.Path() / "door");
    const std::string twice = "..%252F" + outside.Path().filename().string() + "%252Fsecret.xml";
    for (const std::string& address : {twice, std::string("out.xml"), std::string("door/secret.xml")}) {
        const std::u16string script = u"var d = watch(new XML()); d.load('" +
                                      CString::FromAnsi(address.c_str()).ToU16String() +
                                      u"'); [d.error, d.nodeCount].join()";
        EXPECT_EQ(Global(script.c_str()), u"true,0") << address;
    }
    // The first is read as the name it has after one decoding: no such file.
    EXPECT_EQ(Reports(), (Lines{u"progress 0", u"error XML Load Error: -1", u"error XML Load Error: 8",
                                u"error XML Load Error: 8"}));

    // A link to a file beside it is followed.
    scratch.Write("data.xml", "<data/>");
    std::filesystem::create_symlink("data.xml", scratch.Path() / "same.xml");
    EXPECT_EQ(Global(u"d.load('same.xml'); [d.error, d.name].join()"), u"false,data");
}

// The presentation sits in a folder called "lin%25256b", beside a link
// called as that name decodes to, which leads elsewhere: "data.xml" is
// its own folder's, read once its base is resolved with one decoding.
TEST_F(XMLScript, AFolderWithEscapesInItsNameIsReadAsItself)
{
    CScratchDirectory outside;
    outside.Write("data.xml", "<victim/>");
    std::filesystem::create_directory(scratch.Path() / "lin%25256b");
    scratch.Write("lin%25256b/data.xml", "<own/>");
    for (const char* link : {"lin%256b", "lin%6b"})
        std::filesystem::create_symlink(outside.Path(), scratch.Path() / link);
    const CString presentation = scratch.TextOf("lin%25256b/p.zm");
    services.baseURL = SourceNameURL(presentation).GetURL();
    services.policy = COriginPolicy::ForSource(presentation);
    EXPECT_EQ(Global(u"var d = new XML(); d.load('data.xml'); [d.error, d.name].join()"), u"false,own");
}

TEST_F(XMLScript, AFailedLoadHereCallsTheErrorHandlerOnly)
{
    EXPECT_EQ(Global(u"var d = watch(new XML()); d.load('missing.xml'); [d.error, d.errorString, d.name].join()"),
              u"true,XML Load Error: -1,root");
    EXPECT_EQ(Reports(), (Lines{u"progress 0", u"error XML Load Error: -1"}));
}

TEST_F(XMLScript, PostsGoOnlyToWebAddresses)
{
    EXPECT_EQ(Global(u"var d = watch(new XML('<a/>')); d.post('out.xml'); [d.error, d.errorString].join()"),
              u"true,XML Load Error: 8");
    EXPECT_EQ(Global(u"d.post('ftp://host/x'); d.errorString"), u"XML Load Error: 8");
    EXPECT_EQ(Reports(), (Lines{u"error XML Load Error: 8", u"error XML Load Error: 8"}));
}

TEST_F(XMLScript, BackgroundLoadsArriveLaterAndOnce)
{
    scratch.Write("one.xml", "<one><a/></one>");
    scratch.Write("two.xml", "<two><a/><b/></two>");
    EXPECT_EQ(Global(u"var d = watch(new XML()); d.async = true; d.load('one.xml'); d.name"), u"root");
    ASSERT_TRUE(services.poster.DeliverUntil(
        [&] { return !ReportedTexts().empty() && ReportedTexts().back().starts_with(u"complete"); }));
    EXPECT_EQ(Reports(), (Lines{u"progress 0", u"progress 15", u"progress 15", u"complete one 1"}));

    // A newer load drops everything the older one still has under way.
    EXPECT_EQ(Global(u"d.load('one.xml'); d.load('two.xml'); d.nodeCount"), u"0");
    ASSERT_TRUE(services.poster.DeliverUntil(
        [&] { return !ReportedTexts().empty() && ReportedTexts().back().starts_with(u"complete"); }));
    services.poster.Deliver();
    const Lines reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), u"complete two 2");
    for (const std::u16string& line : reports)
        EXPECT_TRUE(line == u"progress 0" || line == u"progress 19" || line == u"complete two 2")
            << CString(line).ToUtf8();

    // A load here afterwards completes once.
    EXPECT_EQ(Global(u"d.async = false; d.load('one.xml'); 1"), u"1");
    EXPECT_EQ(Reports(), (Lines{u"progress 0", u"progress 15", u"progress 15", u"complete one 1"}));
    EXPECT_EQ(services.poster.Deliver(), 0);
}

TEST_F(XMLScript, ADocumentDroppedDuringABackgroundLoadEndsItQuietly)
{
    scratch.Write("one.xml", "<one/>");
    EXPECT_EQ(Global(u"(function () { var d = watch(new XML()); d.async = true; d.load('one.xml'); })(); 1"), u"1");
    engine.GetGlobalContext()->DoGarbageCollection(false);
    services.poster.Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    services.poster.Deliver();
    EXPECT_EQ(Reports(), Lines{});
}

}  // namespace
