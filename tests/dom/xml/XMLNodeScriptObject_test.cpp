/*
 * Runs short scripts against XMLNode objects and compares the text of their results, covering how
 * nodes are built, found, moved, copied, written out and collected. Rows given to RunRows in one
 * call build on each other: a later row uses variables set by an earlier one, so their order
 * matters. The last tests use Global with explicit collections or very deep trees, where lifetime
 * and stack depth count more than the values.
 */
#include "dom/xml/XMLNodeScriptObject.h"

#include "dom/xml/XmlScriptTestSupport.h"

namespace {

// Rows expect a thrown script error as "error: " and its message; a script that catches the error
// sees the message alone.
constexpr const char16_t* kCountError = u"error: Incorrect Number of Arguments";
constexpr const char16_t* kTypeError = u"error: Invalid Type Assignment";
constexpr const char16_t* kArgumentError = u"error: Invalid Argument";

using XMLNodeScript = XmlScriptTest;

TEST_F(XMLNodeScript, NewNodesAndTheirTextForm)
{
    // Adding an attribute that exists replaces its value and keeps its place, so x stays first and
    // becomes 3. Setting one that does not exist adds nothing. Missing results show as empty
    // fields, because join writes null and undefined that way.
    RunRows({
        {u"var n = new XMLNode(5); [n.name, n.text, n.nodeCount, n.attributeCount, n.hasNodes, n.parent].join()",
         u"none,,0,0,false,"},
        {u"n.toString()", u"<none></none>"},
        // The text follows the children, where a parse takes it from.
        {u"var a = new XMLNode(); a.name = 'a'; a.text = 't'; var b = new XMLNode(); b.name = 'b'; a.addNode(b);"
         u"a.toString()",
         u"<a><b></b>t</a>"},
        {u"a.addAttribute('x', '1'); a.addAttribute('y', '2'); a.toString()", u"<a x=\"1\" y=\"2\"><b></b>t</a>"},
        {u"a.addAttribute('x', '3'); a.setAttribute('z', '9'); [a.attributes.join(), a.getAttribute('x'),"
         u" a.getAttribute('z'), a.getAttribute(-1), a.getAttribute(1)].join('|')",
         u"x,y|3|||2"},
        // What would break the XML is escaped; the parser's own changes too.
        {u"var e = new XMLNode(); e.name = 'e'; e.text = 'a<b & \"c\" > d\\r'; e.addAttribute('v', '<\"&\\t\\n>');"
         u"e.toString()",
         u"<e v=\"&lt;&quot;&amp;&#9;&#10;&gt;\">a&lt;b &amp; &quot;c&quot; &gt; d&#13;</e>"},
    });
}

TEST_F(XMLNodeScript, ChildrenByPositionNameAndProperty)
{
    // With two children called b, getNode('b') finds the first and the property a.b the last. The
    // property belongs to the name a child had when it was added: after the renaming, a.c still
    // works and a.renamed does not exist. Removing the first b takes the property a.b away
    // although another b is still a child. Writing to the nodes array changes nothing, and reading
    // nodes again gives another array object.
    RunRows({
        {u"var a = new XMLNode(); a.name = 'a'; var kids = ['b', 'c', 'b'].map(function (n) {"
         u" var k = new XMLNode(); k.name = n; a.addNode(k); return k; }); a.nodeCount",
         u"3"},
        {u"[a.getNode(0) === kids[0], a.getNode(2.2) === kids[2], a.getNode('b') === kids[0], a.b === kids[2]].join()",
         u"true,true,true,true"},
        {u"[a.getNode(-1), a.getNode(3), a.getNode('zz')].map(function (v) { return typeof v; }).join()",
         u"undefined,undefined,undefined"},
        {u"var ns = a.nodes; ns[0] = null; [ns.length, ns[0] === kids[0], ns === a.nodes, kids[1].parent === a].join()",
         u"3,true,false,true"},
        {u"kids[1].name = 'renamed'; [typeof a.c, typeof a.renamed].join()", u"object,undefined"},
        {u"a.removeNode(kids[0]); [a.nodeCount, typeof a.b, kids[0].parent].join()", u"2,undefined,"},
        // A child named like a property hides it on its parent.
        {u"var t = new XMLNode(); t.name = 'text'; a.addNode(t); a.text === t", u"true"},
    });
}

TEST_F(XMLNodeScript, MovesAndRefusals)
{
    // A node has one parent, so adding c to q takes it out of p. In the second row g holds q and q
    // holds c; adding q or g to c would close a loop. These refusals are silent, even for {},
    // whereas a number raises a type error.
    RunRows({
        {u"var p = new XMLNode(), q = new XMLNode(), c = new XMLNode(); c.name = 'c'; p.addNode(c); q.addNode(c);"
         u"[p.nodeCount, q.nodeCount, c.parent === q].join()",
         u"0,1,true"},
        // Itself, null, a document, and its own ancestor: no change.
        {u"var g = new XMLNode(); g.addNode(q); c.addNode(c); c.addNode(null); c.addNode(new XML('<d/>'));"
         u"c.addNode(q); c.addNode(g); c.addNode({}); [c.nodeCount, q.parent === g, g.parent].join()",
         u"0,true,"},
        {u"g.toString()", u"<none><none><c></c></none></none>"},
    });
}

TEST_F(XMLNodeScript, CopiesShareNothing)
{
    // The copy of a document is a plain node without a parent. The "t" is missing from the written
    // text because a parse keeps only the text after the last child.
    RunRows({
        {u"var d = new XML('<a x=\"1\">t<b y=\"2\"><c/></b>u</a>'); var k = d.copyNode();"
         u"[k.toString() === d.toString(), k.name, k.parent, k instanceof XML].join()",
         u"true,a,,false"},
        {u"k.b.addNode(new XMLNode()); k.b.c.name = 'changed'; d.toString()",
         u"<a x=\"1\"><b y=\"2\"><c></c></b>u</a>"},
    });
}

TEST_F(XMLNodeScript, BadCallsRaiseTheirErrors)
{
    // Arguments are counted as passed: getNode() is a count error, while getAttribute(undefined)
    // has its one argument and fails on the kind of key.
    RunRows({
        {u"var n = new XMLNode(); typeof n.toString(1)", kCountError},
        {u"n.addNode(5)", kTypeError},
        {u"n.addNode()", kCountError},
        {u"n.addAttribute('x')", kCountError},
        {u"n.copyNode(1)", kCountError},
        // A key that is neither an index nor a name is an invalid argument.
        {u"n.getNode(true)", kArgumentError},
        {u"n.getNode(null)", kArgumentError},
        {u"n.getAttribute(undefined)", kArgumentError},
        {u"n.setAttribute({}, 1)", kArgumentError},
        {u"n.getNode()", kCountError},
        {u"n.removeAttribute()", kCountError},
    });
    EXPECT_EQ(Global(u"var m = new XMLNode(); try { m.getNode(true); 'on' } catch (e) { e.message }"),
              u"Invalid Argument");
}

TEST_F(XMLNodeScript, DeepTreesAreWrittenCopiedAndEmptiedWithoutRecursion)
{
    EXPECT_EQ(Global(u"var top = new XMLNode(), at = top; for (var i = 0; i < 100000; ++i) {"
                     u" var k = new XMLNode(); k.name = 'n'; at.addNode(k); at = k; }"
                     u"var s = top.toString(); var c = top.copyNode(); [s.length, c.toString() === s].join()"),
              u"700013,true");
    // The load empties the document first, and the old tree is taken apart all the way down: top
    // loses its child as well as its parent, and the deepest node its parent.
    EXPECT_EQ(Global(u"var doc = new XML(); doc.addNode(top); doc.load('elsewhere/x.xml'); [doc.nodeCount,"
                     u" top.parent, top.nodeCount, at.parent].join()"),
              u"0,,0,");
}

}  // namespace

namespace {

TEST_F(XMLNodeScript, AChildOutlivesItsCollectedParent)
{
    EXPECT_EQ(Global(u"var kept = (function () { var p = new XML('<p><c/><d/></p>'); return p.c; })(); kept.name"),
              u"c");
    // Only the child is still referenced, and it does not keep its parent alive, so the collection
    // must leave its parent null and not dangling.
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Global(u"[kept.parent === null, kept.toString()].join()"), u"true,<c></c>");
    // A whole tree that goes at once, in whatever order the collector finalises it.
    EXPECT_EQ(Global(u"kept = null; (function () { var r = new XMLNode(); for (var i = 0; i < 2000; ++i) {"
                     u" var k = new XMLNode(); k.addNode(new XMLNode()); r.addNode(k); } })(); 1"),
              u"1");
    // No value is checked afterwards; the test is that finalising some 4000 linked nodes, parents
    // before children or after them, gets through.
    engine.GetGlobalContext()->DoGarbageCollection(false);
}

}  // namespace
