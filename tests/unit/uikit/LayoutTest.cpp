// Layout files: styles, defaults, fixed sizes and padding in both directions, hidden
// pages, and the files that cannot be used.
#include <gtest/gtest.h>

#include <cstring>

#include "TestZip.h"
#include "uikit/LayoutDoc.h"
#include "uikit/LayoutEngine.h"
#include "uikit/ZipArchive.h"

using namespace uikit;

namespace {

// A cut-down main window: a header row, a page pushed down by a style, buttons carrying
// a style through attributes of any name.
const char kMainLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="462,312" caption="0,0,0,35">
  <Font id="0" name="Arial" size="12" bold="true"/>
  <Font id="1" name="Arial" size="16" bold="true"/>
  <Style name="bottom_container" value="padding=&quot;0,195,0,0&quot;"/>
  <Style name="resource_text" resourcetext="true" endellipsis="true"/>
  <Default name="Button" value="textcolor=&quot;#FF111111&quot; align=&quot;center&quot;"/>
  <VerticalLayout name="bkg_layout">
    <HorizontalLayout height="35">
      <Label name="title_label" padding="39,6,0,0" textcolor="#73FFFFFF" font="0"/>
      <Button name="minimum_btn" width="11" height="9" padding="0,11,16,0"/>
      <Button name="close_btn" width="9" height="9" padding="0,11,11,0"/>
    </HorizontalLayout>
    <HorizontalLayout name="start" style="bottom_container" visible="false">
      <Button name="install_btn" width="130" height="40" padding="166,20,0,0" bkcolor="#FF0E6EFF" textcolor="#FFFFFFFF" text="wnd_install" style="resource_text"/>
      <Button name="custom_install_btn" padding="10,-10,0,0" text="wnd_custom_install" textcolor="#FFFFFFFF" mystyle="resource_text"/>
    </HorizontalLayout>
    <HorizontalLayout name="custom_install" anything="bottom_container" visible="false">
      <VerticalLayout width="280" padding="20,5,0,0">
        <Label text="wnd_install_path"/>
        <Edit name="install_path_edit" width="260" height="21" padding="0,5,0,0"/>
      </VerticalLayout>
      <Button name="browser_btn" width="58" height="21" padding="0,30,0,0"/>
      <Button name="install_btn" width="58" height="21" padding="15,30,0,0" text="wnd_install" x="resource_text"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// On failure this records a non-fatal failure showing the parser's error and returns an empty
// LayoutDoc, so the optional is never dereferenced empty.
LayoutDoc Parse(const char* xml) {
    std::string error;
    auto doc = ParseLayout(xml, std::strlen(xml), &error);
    EXPECT_TRUE(doc.has_value()) << error;
    return doc ? std::move(*doc) : LayoutDoc{};
}

// Follows child indexes down from node. at() throws std::out_of_range on a wrong index instead of
// reading past the vector.
UiNode* Child(UiNode* node, std::initializer_list<size_t> path) {
    for (size_t i : path) node = node->children.at(i).get();
    return node;
}

TEST(Layout, ReadsTheWindowFontsAndStyles) {
    LayoutDoc doc = Parse(kMainLayout);
    EXPECT_EQ(doc.size, (UiSize{462, 312}));
    EXPECT_EQ(doc.caption.bottom, 35);
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.Font(1)->face, "Arial");
    EXPECT_EQ(doc.Font(1)->size, 16);
    EXPECT_TRUE(doc.Font(1)->bold);
    // An unknown font id gives nullptr rather than a default font. The Default element is not
    // counted among the two styles.
    EXPECT_EQ(doc.Font(7), nullptr);
    EXPECT_EQ(doc.styles.size(), 2u);
}

TEST(Layout, AStyleAppliesThroughAnyAttributeName) {
    LayoutDoc doc = Parse(kMainLayout);
    UiNode* root = doc.root.get();
    // Each of these names the style through a different attribute.
    for (UiNode* button : {Child(root, {1, 0}), Child(root, {1, 1}), Child(root, {2, 2})}) {
        SCOPED_TRACE(button->name);
        ASSERT_NE(button->Attr("resourcetext"), nullptr);
        EXPECT_EQ(*button->Attr("resourcetext"), "true");
        EXPECT_EQ(*button->Attr("endellipsis"), "true");
        EXPECT_EQ(*button->Attr("align"), "center");       // from the Default of Button
    }
    // The page style's padding, through "style" and through an unrelated attribute name.
    EXPECT_EQ(FindNode(root, "start")->padding, (UiRect{0, 195, 0, 0}));
    EXPECT_EQ(FindNode(root, "custom_install")->padding, (UiRect{0, 195, 0, 0}));
    // The control's own attribute after a Default overrides it.
    EXPECT_EQ(*FindNode(root, "install_btn")->Attr("textcolor"), "#FFFFFFFF");
    // A button with no textcolor of its own keeps the Default's value.
    EXPECT_EQ(*FindNode(root, "minimum_btn")->Attr("textcolor"), "#FF111111");
}

TEST(Layout, PaddingAndFixedSizesPlaceEveryControl) {
    LayoutDoc doc = Parse(kMainLayout);
    UiNode* root = doc.root.get();
    ArrangeLayout(*root, UiRect{0, 0, 462, 312});

    struct Case { const char* what; UiNode* node; UiRect bounds; };
    // Hidden pages take no space: lay out with the start page shown.
    FindNode(root, "start")->visible = true;
    ArrangeLayout(*root, UiRect{0, 0, 462, 312});
    // Minimise: 39+376 = 415 plus its 0 left padding, 11 wide, top 11, 9 high. Close: 426 plus
    // minimise's right padding of 16 gives 442, then 9 wide to 451, and 11 right padding reaches
    // 462. Start page: 35 header + 195 padding = 230. Install: 166 and 230+20, then 130 by 40.
    const Case shown[] = {
        {"header", Child(root, {0}), {0, 0, 462, 35}},
        // The label takes what the fixed buttons and all paddings leave: 462-39-11-16-9-11.
        {"title", FindNode(root, "title_label"), {39, 6, 39 + 376, 35}},
        {"minimise", FindNode(root, "minimum_btn"), {415, 11, 426, 20}},
        {"close", FindNode(root, "close_btn"), {442, 11, 451, 20}},
        {"start page", FindNode(root, "start"), {0, 230, 462, 312}},
        {"install", FindNode(root, "install_btn"), {166, 250, 296, 290}},
        // Negative padding moves up (and so grows the height it fills); the rest of the row.
        {"custom", FindNode(root, "custom_install_btn"), {306, 220, 462, 312}},
    };
    // Custom: 296 + 10 = 306, and 230 - 10 = 220, filling the rest of the row and page.
    for (const Case& c : shown) EXPECT_EQ(c.node->bounds, c.bounds) << c.what;

    FindNode(root, "start")->visible = false;
    UiNode* page = FindNode(root, "custom_install");
    page->visible = true;
    ArrangeLayout(*root, UiRect{0, 0, 462, 312});
    // Path column: 20 from the left, 230+5 = 235 from the top, 280 wide, and no height, so it
    // reaches 312. Edit: 286+5 = 291, 260 wide. Browse: left 300, top 230+30 = 260, 58 by 21.
    // Install: 358+15 = 373.
    const Case custom[] = {
        {"page", page, {0, 230, 462, 312}},
        {"path column", Child(page, {0}), {20, 235, 300, 312}},
        // Vertical: the caption takes what the fixed edit leaves (77 - 5 - 21).
        {"path caption", Child(page, {0, 0}), {20, 235, 300, 286}},
        {"edit", FindNode(root, "install_path_edit"), {20, 291, 280, 312}},
        {"browse", FindNode(root, "browser_btn"), {300, 260, 358, 281}},
        {"install", Child(page, {2}), {373, 260, 431, 281}},
    };
    for (const Case& c : custom) EXPECT_EQ(c.node->bounds, c.bounds) << c.what;
}

TEST(Layout, SpaceIsSharedAmongUnsizedChildrenAndNeverNegative) {
    const char xml[] = R"(<Window size="100,50"><HorizontalLayout>
        <Control/><Control width="40"/><Control padding="5,0,5,0"/><Control width="0"/>
      </HorizontalLayout></Window>)";
    // width="0" counts as unsized, so the fourth control shares the space too. Third: 56+5 = 61,
    // then 16 wide, and its right padding of 5 puts the fourth at 82.
    LayoutDoc doc = Parse(xml);
    ArrangeLayout(*doc.root, UiRect{0, 0, 100, 50});
    // 100 - 40 - 10 padding = 50 for three sharers: 16, 16, 18 (the last takes the rest).
    EXPECT_EQ(Child(doc.root.get(), {0})->bounds, (UiRect{0, 0, 16, 50}));
    EXPECT_EQ(Child(doc.root.get(), {1})->bounds, (UiRect{16, 0, 56, 50}));
    EXPECT_EQ(Child(doc.root.get(), {2})->bounds, (UiRect{61, 0, 77, 50}));
    EXPECT_EQ(Child(doc.root.get(), {3})->bounds, (UiRect{82, 0, 100, 50}));

    // The fixed width of 40 alone exceeds 30, so the sharers' widths are clamped at zero rather
    // than going negative.
    ArrangeLayout(*doc.root, UiRect{0, 0, 30, 50});  // fixed children overflow the row
    for (auto& child : doc.root->children) EXPECT_GE(child->bounds.Width(), 0);
}

TEST(Layout, UnusableFilesAreRefusedWithAReason) {
    struct Case { const char* what; std::string xml; };
    std::string deep = "<Window>";
    for (int i = 0; i < 200; ++i) deep += "<VerticalLayout>";
    for (int i = 0; i < 200; ++i) deep += "</VerticalLayout>";
    deep += "</Window>";
    // "too deep" nests 200 layouts and is refused, so the depth limit lies below that. Every
    // refusal must also fill in the error text.
    const Case cases[] = {
        {"empty", ""},
        {"not xml", "this is not a layout"},
        {"unclosed", "<Window size='1,1'><VerticalLayout>"},
        {"wrong root", "<Locale><Text id='a' value='b'/></Locale>"},
        {"no control", "<Window size='1,1'><Font id='0' name='Arial'/></Window>"},
        {"too deep", deep},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseLayout(c.xml.data(), c.xml.size(), &error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A layout read through ZipArchive parses like the inline text. An absent layout shows up only as
// an empty optional, which the caller has to turn into a report.
TEST(Layout, ALayoutMissingFromTheArchiveIsReported) {
    auto zip = uikit_test::MakeZip({{"mireldownloader.xml", kMainLayout}});
    ZipArchive archive(zip.data(), zip.size());
    auto bytes = archive.Read("mireldownloader.xml");
    ASSERT_TRUE(bytes);
    std::string error;
    EXPECT_TRUE(ParseLayout(bytes->data(), bytes->size(), &error).has_value()) << error;
    EXPECT_FALSE(archive.Read("messagebox.xml").has_value());
}

}  // namespace
