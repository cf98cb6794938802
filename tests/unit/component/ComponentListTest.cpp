/*
 * Tests how ListDocument parses a list document and how ReadComponentList fills ComponentLists
 * from its root. Parsing accepts UTF-8 or UTF-16 with a byte order mark, and refuses documents
 * that are malformed, empty or nested too deeply. Default Item elements go to defaults keyed by
 * id. Items of the last ChannelComponents section whose ChannelRange matches the supply id go to
 * channel, and each matching section adds a selections record. An optional set of kept ids limits
 * what is stored but not what is converted. Item, Other and ChannelComponents match in any case;
 * OtherConfig and attribute names match only as written. Bad numbers throw the standard conversion
 * exceptions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "component/ComponentList.h"
#include "component/ListDocument.h"

namespace {

// Builds one Item with id, DL_ID and filesize, the numeric attributes the reader converts; extra
// text goes inside the tag before its self-closing end.
std::string Item(int id, const std::string& name, const std::string& extra = "") {
  return "<Item id=\"" + std::to_string(id) + "\" name=\"" + name + "\" DL_ID=\"1\" filesize=\"10\" " + extra + "/>";
}

// Parses the text, failing the test if it is refused, then reads from the root with the given
// supply id and optional kept set.
ComponentLists Read(const std::string& xml, uint32_t supplyId, const KeptComponentIds* kept = nullptr) {
  ListDocument document;
  EXPECT_TRUE(document.Parse(xml)) << xml;
  ComponentLists lists;
  ReadComponentList(document.Root(), supplyId, lists, kept);
  return lists;
}

TEST(ComponentList, ReadsEveryAttributeOfAnItem) {
  const std::string xml =
      "<list><Item id=\"7\" name=\"shoplet.exe\" localaddpath=\"Shoplet\" installInX86=\"1\" installInX64=\"0\" "
      "writePathToRegKey=\"Software\\Corvane\\Varnet\\Shoplet\" DL_ID=\"99\" hash=\"ABCDEF\" filesize=\"1234\" "
      "url=\"https://localhost:28443/p/shoplet.exe\" version=\"1.2.3.4\" sha256=\"AB12\"/></list>";
  ComponentLists lists = Read(xml, 0);
  ASSERT_EQ(lists.defaults.count(7), 1u);
  const ComponentItem& item = lists.defaults[7];
  EXPECT_EQ(item.id, 7);
  EXPECT_EQ(item.name, L"shoplet.exe");
  EXPECT_EQ(item.localaddpath, L"Shoplet");
  EXPECT_TRUE(item.installInX86);
  EXPECT_FALSE(item.installInX64);
  EXPECT_EQ(item.writePathToRegKey, L"Software\\Corvane\\Varnet\\Shoplet");
  EXPECT_EQ(item.dlId, 99u);
  EXPECT_EQ(item.hash, L"ABCDEF");
  EXPECT_EQ(item.sha256, L"AB12");  // checked later, with the queue
  EXPECT_EQ(item.filesize, 1234u);
  EXPECT_EQ(item.url, L"https://localhost:28443/p/shoplet.exe");
  EXPECT_EQ(item.version, L"1.2.3.4");
  EXPECT_EQ(item.packedVersion, (uint64_t(1) << 48) + (uint64_t(2) << 32) + (3 << 16) + 4);
  EXPECT_TRUE(item.localDir.empty());
  EXPECT_TRUE(lists.channel.empty());
}

TEST(ComponentList, ElementNamesIgnoreCaseButAttributesAndOtherConfigDoNot) {
  struct Case {
    const char* what;
    std::string xml;
    size_t defaults;
    size_t channel;
  } cases[] = {
      {"ITEM accepted", "<r>" + std::string("<ITEM id=\"1\" DL_ID=\"1\" filesize=\"1\"/>") + "</r>", 1, 0},
      {"Other / CHANNELCOMPONENTS accepted",
       "<r><Other><OtherConfig><CHANNELCOMPONENTS ChannelRange=\"5\">" + Item(1, "c") +
           "</CHANNELCOMPONENTS></OtherConfig></Other></r>",
       0, 1},
      {"OTHERCONFIG not found",
       "<r><other><OTHERCONFIG><ChannelComponents ChannelRange=\"5\">" + Item(1, "c") +
           "</ChannelComponents></OTHERCONFIG></other></r>",
       0, 0},
      {"channelrange attribute in other case reads as empty",
       "<r><other><OtherConfig><ChannelComponents channelrange=\"5\">" + Item(1, "c") +
           "</ChannelComponents></OtherConfig></other></r>",
       0, 0},
      {"other without OtherConfig", "<r><other/>" + Item(2, "d") + "</r>", 1, 0},
      {"unknown elements ignored", "<r><Thing/>" + Item(2, "d") + "<Items/></r>", 1, 0},
  };
  // Supply id 5 matches ChannelRange "5", so a case lands in channel only when its section is
  // found; a lower-case channelrange reads as empty and matches nothing.
  for (const Case& c : cases) {
    ComponentLists lists = Read(c.xml, 5);
    EXPECT_EQ(lists.defaults.size(), c.defaults) << c.what;
    EXPECT_EQ(lists.channel.size(), c.channel) << c.what;
  }
}

TEST(ComponentList, AttributeNameInOtherCaseReadsAsEmpty) {
  // ID is not id: the id conversion sees the empty text.
  EXPECT_THROW(Read("<r><Item ID=\"7\" DL_ID=\"1\" filesize=\"1\"/></r>", 0), std::invalid_argument);
}

TEST(ComponentList, FirstItemPerIdWinsInDefaultsAndInASection) {
  const std::string xml = "<r>" + Item(7, "first") + Item(7, "second") +
                          "<other><OtherConfig><ChannelComponents ChannelRange=\"1-9\">" + Item(1, "a") +
                          Item(1, "b") + "</ChannelComponents></OtherConfig></other></r>";
  // Supply 3 lies in 1-9; a repeated id keeps its first item, both in defaults and within one
  // section.
  ComponentLists lists = Read(xml, 3);
  EXPECT_EQ(lists.defaults[7].name, L"first");
  EXPECT_EQ(lists.channel[1].name, L"a");
}

TEST(ComponentList, LastMatchingSectionWinsAndAnEmptyOneClearsTheChannel) {
  const std::string sections =
      "<ChannelComponents ChannelRange=\"100-200\">" + Item(7, "early") + "</ChannelComponents>"
      "<ChannelComponents ChannelRange=\"300\">" + Item(7, "other-channel") + "</ChannelComponents>"
      "<ChannelComponents ChannelRange=\"150,160\">" + Item(7, "late") + "</ChannelComponents>";
  // Supply 150 matches the first and third sections only: the later one replaces the channel
  // items, and selections holds one record per matching section in document order, with the supply
  // id and the section's child count.
  ComponentLists lists = Read("<r><other><OtherConfig>" + sections + "</OtherConfig></other></r>", 150);
  EXPECT_EQ(lists.channel[7].name, L"late");
  ASSERT_EQ(lists.selections.size(), 2u);
  EXPECT_EQ(lists.selections[0].supplyId, 150u);
  EXPECT_EQ(lists.selections[1].sectionChildren, 1u);

  // A matching section with no children comes last, so channel ends empty while selections grows
  // to three.
  ComponentLists emptied = Read("<r><other><OtherConfig>" + sections +
                                    "<ChannelComponents ChannelRange=\"150\"/></OtherConfig></other></r>",
                                150);
  EXPECT_TRUE(emptied.channel.empty());
  EXPECT_EQ(emptied.selections.size(), 3u);
}

TEST(ComponentList, ConversionErrorsCarryTheirTexts) {
  try {
    // An empty filesize reaches stoull, and its invalid_argument text is checked; a ChannelRange
    // number beyond 64 bits throws out_of_range instead.
    Read("<r><Item id=\"7\" DL_ID=\"1\" filesize=\"\"/></r>", 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid stoull argument");
  }
  EXPECT_THROW(Read("<r><other><OtherConfig><ChannelComponents ChannelRange=\"99999999999999999999\"/>"
                    "</OtherConfig></other></r>",
                    1),
               std::out_of_range);
}

TEST(ComponentList, KeepsOnlyTheNamedIdsButReadsEveryItem) {
  const KeptComponentIds kept = {1, 7};
  const std::string channel = "<other><OtherConfig><ChannelComponents ChannelRange=\"5\">" + Item(1, "c1") +
                              Item(2, "c2") + "</ChannelComponents></OtherConfig></other>";
  // With kept ids 1 and 7, item 3 and channel item 2 are converted but not stored, and the second
  // 7 still loses to the first; sectionChildren counts both items of the section.
  ComponentLists lists = Read("<r>" + Item(3, "d3") + Item(7, "d7") + Item(7, "again") + channel + "</r>", 5, &kept);
  ASSERT_EQ(lists.defaults.size(), 1u);
  EXPECT_EQ(lists.defaults[7].name, L"d7");
  ASSERT_EQ(lists.channel.size(), 1u);
  EXPECT_EQ(lists.channel[1].name, L"c1");
  ASSERT_EQ(lists.selections.size(), 1u);
  EXPECT_EQ(lists.selections[0].sectionChildren, 2u);  // the log counts the section as written

  // An entry that is not kept still ends the run when its numbers are no numbers.
  EXPECT_THROW(Read("<r>" + Item(7, "d7") + "<Item id=\"3\" DL_ID=\"x\" filesize=\"1\"/></r>", 0, &kept),
               std::invalid_argument);
}

// Empty text, an unclosed element, text without a root, an unterminated root and a lone comment
// are all refused, and Root() is then empty.
TEST(ListDocument, NotWellFormedOrEmptyDocumentsAreRefused) {
  for (const char* xml : {"", "<r><Item></r>", "just text", "<r>", "<!-- only a comment -->"}) {
    ListDocument document;
    EXPECT_FALSE(document.Parse(xml)) << xml;
    EXPECT_FALSE(document.Root()) << xml;
  }
}

TEST(ListDocument, KeepsUtf8AndSkipsCommentsAndText) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>hi<!--x--><Item id=\"1\" name=\"\xE4\xB8\xAD.exe\" "
      "DL_ID=\"1\" filesize=\"1\"/>tail<other>text<OtherConfig><ChannelComponents ChannelRange=\"1\">"
      "<!--c-->" + Item(2, "c") + "</ChannelComponents></OtherConfig></other></r>";
  ComponentLists lists = Read(xml, 1);
  // The three UTF-8 bytes of the name arrive as the single wide character the expected text holds.
  EXPECT_EQ(lists.defaults[1].name, L"\x4E2D.exe");
  ASSERT_EQ(lists.selections.size(), 1u);
  EXPECT_EQ(lists.selections[0].sectionChildren, 1u);  // the comment is not a child element
}

TEST(ListDocument, ParsesUtf16WithItsByteOrderMark) {
  const std::string text = "<r>" + Item(4, "wide") + "</r>";
  // Each ASCII byte is followed by a zero byte, the little-endian UTF-16 form that FF FE
  // announces.
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += std::string{c, '\0'};
  EXPECT_EQ(Read(utf16, 0).defaults[4].name, L"wide");
}

TEST(ComponentList, AttributeGivenTwiceTakesItsLastValue) {
  // Many attributes must still be read in one linear pass.
  for (int extra : {0, 3, 100000}) {
    SCOPED_TRACE(extra);
    std::string xml = "<r><Item id=\"5\" name=\"first\" DL_ID=\"1\" filesize=\"1\"";
    for (int i = 0; i < extra; ++i) xml += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    xml += " name=\"last\"/><other><OtherConfig><ChannelComponents ChannelRange=\"9\" ChannelRange=\"5\">" +
           Item(6, "c") + "</ChannelComponents></OtherConfig></other></r>";
    ComponentLists lists = Read(xml, 5);
    EXPECT_EQ(lists.defaults[5].name, L"last");
    EXPECT_EQ(lists.channel.size(), 1u);
  }
}

// A hostile list of 100,000 nested elements overflowed the stack while a tree was built
// (found by fuzzing); such a list is refused like one that is not well-formed.
TEST(ListDocument, RefusesDocumentsNestedDeeperThanTheLimit) {
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += "text at the deepest level";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  ListDocument document;
  // Exactly kMaxXmlDepth nested elements are accepted and one more is refused, so the limit counts
  // depth inclusively; one document object is reused across all the parses.
  EXPECT_TRUE(document.Parse(nested(kMaxXmlDepth)));
  EXPECT_FALSE(document.Parse(nested(kMaxXmlDepth + 1)));
  EXPECT_FALSE(document.Parse(nested(100000)));
  // A shallow tree still parses after the refusals, and siblings do not add to depth, only nesting
  // along one branch does.
  EXPECT_TRUE(document.Parse("<a><b/><c><d/></c><e/></a>"));  // siblings after a deep branch
}

}  // namespace
