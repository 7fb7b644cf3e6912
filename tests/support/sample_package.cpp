// A small but realistic presentation package built in code.
#include "support/sample_package.h"

#include <stdexcept>

namespace zizo::testing {

namespace {

// Each generated XML part starts with this declaration, so every part below carries the same
// header before its root element.
const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// These three prefixes are declared on the root of every presentation, slide, master, layout and
// property part built here, so the shapes' a:, p: and r: names always resolve.
const char* kNsP =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const char* kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Rel appends a short type name to this base, so "slideLayout" becomes the full slide layout
// relationship type; types under another base are written out in full where they are used.
const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string Rels(const std::string& body) {
  return std::string(kXmlDecl) + "<Relationships xmlns=\"" + kRelNs + "\">" + body +
         "</Relationships>";
}

// Nothing is escaped, so the id, type and target must already be valid inside a double-quoted XML
// attribute.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target +
         "\"/>";
}

// Defaults cover parts by extension, which is how the thumbnail JPEG and the PNG picture get a
// type; Overrides name each XML part of the sample. The presentation uses the macro-enabled main
// type, which the strict checker's MainType expects for the .pptm and .zizo extensions.
std::string ContentTypes() {
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  auto over = [](const std::string& part, const std::string& type) {
    return "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
  };
  return std::string(kXmlDecl) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>" +
         over("/ppt/presentation.xml",
              "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml") +
         over("/ppt/slides/slide1.xml", pml + "slide+xml") +
         over("/ppt/slides/slide2.xml", pml + "slide+xml") +
         over("/ppt/slideMasters/slideMaster1.xml", pml + "slideMaster+xml") +
         over("/ppt/slideLayouts/slideLayout1.xml", pml + "slideLayout+xml") +
         over("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml") +
         over("/ppt/presProps.xml", pml + "presProps+xml") +
         over("/ppt/viewProps.xml", pml + "viewProps+xml") +
         over("/ppt/tableStyles.xml", pml + "tableStyles+xml") +
         over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml") +
         over("/docProps/app.xml",
              "application/vnd.openxmlformats-officedocument.extended-properties+xml") +
         "</Types>";
}

// The placeholder string serves both as the ph type and as the name prefix, so TextShape(2,
// "title", "X") gives a shape named "title 2". The text goes in as is and must already be valid
// XML character data.
std::string TextShape(int id, const std::string& placeholder, const std::string& text) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + placeholder + " " +
         std::to_string(id) +
         "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>"
         "<p:ph type=\"" +
         placeholder +
         "\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"
         "<a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// The group shape takes id 1, so the shapes passed in use ids from 2 upwards to stay unique within
// the tree.
std::string ShapeTree(const std::string& shapes) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
         "</p:nvGrpSpPr><p:grpSpPr/>" +
         shapes + "</p:spTree></p:cSld>";
}

// `rel` must be the id of an image relationship in the slide's own relationships part; the strict
// check flags any r:embed that matches none. Position and size are fixed values in EMUs.
std::string Picture(int id, const std::string& rel) {
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) +
         "\" name=\"Picture\"/>"
         "<p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
         "<p:blipFill><a:blip r:embed=\"" +
         rel +
         "\"/><a:stretch><a:fillRect/></a:stretch>"
         "</p:blipFill><p:spPr><a:xfrm><a:off x=\"3048000\" y=\"2286000\"/>"
         "<a:ext cx=\"3048000\" cy=\"2286000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
         "</a:prstGeom></p:spPr></p:pic>";
}

std::string Slide(const std::string& shapes) {
  return std::string(kXmlDecl) + "<p:sld " + kNsP + ">" + ShapeTree(shapes) +
         "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// The names and values arrays are paired by index and the loop runs over exactly their 12 entries,
// so adding a colour means extending both arrays and the bound.
std::string Theme() {
  std::string colours;
  const char* names[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                         "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  const char* values[] = {"000000", "FFFFFF", "1F497D", "EEECE1", "4F81BD", "C0504D",
                          "9BBB59", "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
  for (int i = 0; i < 12; ++i) {
    colours += std::string("<a:") + names[i] + "><a:srgbClr val=\"" + values[i] +
               "\"/></a:" + names[i] + ">";
  }
  std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  std::string line =
      "<a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      "</a:ln>";
  std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
  // Each of the fill, line, effect and background lists gets three identical entries built from
  // the strings above.
  return std::string(kXmlDecl) +
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "name=\"Sample Theme\"><a:themeElements><a:clrScheme name=\"Sample\">" +
         colours +
         "</a:clrScheme><a:fontScheme name=\"Sample\"><a:majorFont><a:latin typeface=\"Arial\"/>"
         "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont>"
         "<a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
         "</a:fontScheme><a:fmtScheme name=\"Sample\"><a:fillStyleLst>" +
         fill + fill + fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
         "</a:lnStyleLst>"
         "<a:effectStyleLst>" +
         effect + effect + effect +
         "</a:effectStyleLst>"
         "<a:bgFillStyleLst>" +
         fill + fill + fill +
         "</a:bgFillStyleLst></a:fmtScheme>"
         "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

// The one layout id is higher than the master id 2147483648 in the presentation, and rId1 matches
// the master's relationships part, where rId1 targets slideLayout1.xml.
std::string Master() {
  return std::string(kXmlDecl) + "<p:sldMaster " + kNsP + ">" +
         ShapeTree(TextShape(2, "title", "Master title")) +
         "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
         "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
         "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
         "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
         "</p:sldMaster>";
}

std::string Layout() {
  return std::string(kXmlDecl) + "<p:sldLayout " + kNsP + " type=\"title\" preserve=\"1\">" +
         ShapeTree(TextShape(2, "ctrTitle", "Layout title")) +
         "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

// Slide ids 256 and 257 use rId2 and rId3, which BuildSamplePackage's presentation relationships
// map to slide1.xml and slide2.xml. The slide size of 9144000 by 6858000 EMUs is 4:3.
std::string Presentation() {
  return std::string(kXmlDecl) + "<p:presentation " + kNsP +
         " saveSubsetFonts=\"1\">"
         "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
         "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
         "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\" type=\"screen4x3\"/>"
         "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
}

// The slide count of 2 matches the two slides BuildSamplePackage adds.
std::string AppProps() {
  return std::string(kXmlDecl) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "extended-properties\"><Application>zizo sample</Application><Slides>2</Slides>"
         "<PresentationFormat>On-screen Show (4:3)</PresentationFormat></Properties>";
}

std::string CoreProps() {
  return std::string(kXmlDecl) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
         "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:title>Quarterly review</dc:title><dc:creator>zizo sample</dc:creator>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-12-11T10:30:00Z</dcterms:created>"
         "</cp:coreProperties>";
}

// Each text box sits 400000 EMUs below the previous one: id 3 gives y = 1000000 + 1200000 =
// 2200000 and id 4 gives 2600000. Like TextShape, the text goes in without escaping.
std::string PlainTextShape(int id, const std::string& text) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Text " +
         std::to_string(id) +
         "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" "
         "y=\"" +
         std::to_string(1000000 + 400000 * id) +
         "\"/><a:ext cx=\"8229600\" cy=\"400000\"/></a:xfrm><a:prstGeom prst=\"rect\">"
         "<a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
         "<a:rPr lang=\"en-US\"/><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// A layout with an empty shape tree, which BuildDeckPackage uses for every slide after the first.
std::string BlankLayout() {
  return std::string(kXmlDecl) + "<p:sldLayout " + kNsP + " type=\"blank\" preserve=\"1\">" +
         ShapeTree("") + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

}  // namespace

// Shape 0 is the title: (2, 0) gives "Title of slide 2" and (2, 3) gives "Slide 2 shape 3". Tests
// can use it to predict the text BuildDeckPackage writes.
std::string DeckShapeText(int slide, int shape) {
  return shape == 0 ? "Title of slide " + std::to_string(slide)
                    : "Slide " + std::to_string(slide) + " shape " + std::to_string(shape);
}

// The package relationships, content types, presentation list and slide parts are all built from
// the same loop index, so slide i is rId(i+2) with id 255+i everywhere. With slides = 0 the slide
// list stays empty, and shapes <= 0 leaves each slide with its title only.
ZipBuilder BuildDeckPackage(int slides, int shapes) {
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  std::string types =
      std::string(kXmlDecl) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
      pml + "presentation.main+xml\"/>";
  // rId1 and rId2 are fixed, so the slide relationships start at rId3.
  std::string presentation_rels = Rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                                  Rel("rId2", "theme", "theme/theme1.xml");
  std::string slide_list;
  for (int i = 1; i <= slides; ++i) {
    const std::string n = std::to_string(i);
    types += "<Override PartName=\"/ppt/slides/slide" + n + ".xml\" ContentType=\"" + pml +
             "slide+xml\"/>";
    presentation_rels += Rel("rId" + std::to_string(i + 2), "slide", "slides/slide" + n + ".xml");
    // The first slide gets id 256, the lowest the strict check accepts; slide 3 gets id 258 and
    // r:id rId5.
    slide_list += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" +
                  std::to_string(i + 2) + "\"/>";
  }
  // The content type of each design part is chosen by whether its path contains "Master":
  // slideMaster1.xml gets slideMaster+xml and both layouts get slideLayout+xml.
  for (const char* part :
       {"/ppt/slideMasters/slideMaster1.xml", "/ppt/slideLayouts/slideLayout1.xml",
        "/ppt/slideLayouts/slideLayout2.xml"}) {
    const std::string kind =
        std::string(part).find("Master") != std::string::npos ? "slideMaster" : "slideLayout";
    types +=
        "<Override PartName=\"" + std::string(part) + "\" ContentType=\"" + pml + kind + "+xml\"/>";
  }
  types +=
      "<Override PartName=\"/ppt/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/></Types>";
  const std::string presentation =
      std::string(kXmlDecl) + "<p:presentation " + kNsP +
      " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
      "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>" +
      slide_list +
      "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\" type=\"screen4x3\"/>"
      "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
  // Unlike Master(), this master holds a plain text box as well and lists two layouts. Both layout
  // ids are above the master id and differ from each other, as the strict check requires for
  // master and layout ids taken together.
  const std::string master =
      std::string(kXmlDecl) + "<p:sldMaster " + kNsP + ">" +
      ShapeTree(TextShape(2, "title", "Master title") + PlainTextShape(3, "Master text")) +
      "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
      "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" "
      "accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
      "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
      "<p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst></p:sldMaster>";

  ZipBuilder zip;
  zip.Add("[Content_Types].xml", types)
      .Add("_rels/.rels", Rels(Rel("rId1", "officeDocument", "ppt/presentation.xml")))
      .Add("ppt/_rels/presentation.xml.rels", Rels(presentation_rels))
      .Add("ppt/presentation.xml", presentation);
  // Slides are added from the last to the first, so slide 1's parts come last of all the slides in
  // the archive.
  for (int i = slides; i >= 1; --i) {
    const std::string n = std::to_string(i);
    std::string tree = TextShape(2, "title", DeckShapeText(i, 0));
    for (int k = 1; k <= shapes; ++k)
      tree += PlainTextShape(k + 2, DeckShapeText(i, k));
    // Slide 1 links to the title layout and every other slide links to the blank one; each slide's
    // relationships name exactly one layout.
    const std::string layout = i == 1 ? "slideLayout1.xml" : "slideLayout2.xml";
    zip.Add("ppt/slides/_rels/slide" + n + ".xml.rels",
            Rels(Rel("rId1", "slideLayout", "../slideLayouts/" + layout)))
        .Add("ppt/slides/slide" + n + ".xml", Slide(tree));
  }
  // Each layout's relationships name the one master, and the master's relationships use rId1 and
  // rId2 for the layouts it lists, plus rId3 for the theme.
  zip.Add("ppt/slideLayouts/slideLayout1.xml", Layout())
      .Add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
           Rels(Rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")))
      .Add("ppt/slideLayouts/slideLayout2.xml", BlankLayout())
      .Add("ppt/slideLayouts/_rels/slideLayout2.xml.rels",
           Rels(Rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")))
      .Add("ppt/slideMasters/slideMaster1.xml", master)
      .Add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
           Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                Rel("rId2", "slideLayout", "../slideLayouts/slideLayout2.xml") +
                Rel("rId3", "theme", "../theme/theme1.xml")))
      .Add("ppt/theme/theme1.xml", Theme());
  return zip;
}

// Both pictures are added stored rather than deflated, and their bytes come from the caller
// unchanged.
ZipBuilder BuildSamplePackage(const SamplePictures& pictures) {
  const std::string slide_rel = Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
  ZipBuilder zip;
  // The core-properties and thumbnail relationship types live under the package namespace, not
  // under the base Rel appends to, so they are written out in full.
  zip.Add("[Content_Types].xml", ContentTypes())
      .Add("_rels/.rels",
           Rels(Rel("rId1", "officeDocument", "ppt/presentation.xml") +
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>" +
                Rel("rId3", "extended-properties", "docProps/app.xml") +
                "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships/metadata/thumbnail\" Target=\"docProps/thumbnail.jpeg\"/>"))
      .Add("docProps/app.xml", AppProps())
      .Add("docProps/core.xml", CoreProps())
      .Add("docProps/thumbnail.jpeg", pictures.thumbnail_jpeg, Method::Stored)
      .Add("ppt/presentation.xml", Presentation())
      .Add("ppt/_rels/presentation.xml.rels",
           Rels(Rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                Rel("rId2", "slide", "slides/slide1.xml") +
                Rel("rId3", "slide", "slides/slide2.xml") +
                Rel("rId4", "presProps", "presProps.xml") +
                Rel("rId5", "viewProps", "viewProps.xml") +
                Rel("rId6", "theme", "theme/theme1.xml") +
                Rel("rId7", "tableStyles", "tableStyles.xml")))
      .Add("ppt/slides/slide1.xml", Slide(TextShape(2, "ctrTitle", "Quarterly review") +
                                          TextShape(3, "subTitle", "Repaired by zizo-repair")))
      .Add("ppt/slides/_rels/slide1.xml.rels", Rels(slide_rel))
      .Add("ppt/slides/slide2.xml",
           Slide(TextShape(2, "title", "Results in one picture") + Picture(3, "rId2")))
      .Add("ppt/slides/_rels/slide2.xml.rels",
           Rels(slide_rel + Rel("rId2", "image", "../media/image1.png")))
      .Add("ppt/media/image1.png", pictures.picture_png, Method::Stored)
      .Add("ppt/slideMasters/slideMaster1.xml", Master())
      .Add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
           Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                Rel("rId2", "theme", "../theme/theme1.xml")))
      .Add("ppt/slideLayouts/slideLayout1.xml", Layout())
      .Add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
           Rels(Rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")))
      .Add("ppt/theme/theme1.xml", Theme())
      .Add("ppt/presProps.xml", std::string(kXmlDecl) + "<p:presentationPr " + kNsP + "/>")
      .Add("ppt/viewProps.xml", std::string(kXmlDecl) + "<p:viewPr " + kNsP + "/>")
      .Add("ppt/tableStyles.xml",
           std::string(kXmlDecl) +
               "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>");
  return zip;
}

// Only the first entry named `corrupt_part` is damaged; the name must match the entry name exactly
// or invalid_argument is thrown.
std::string DamageSamplePackage(const ZipBuilder& package, const std::string& corrupt_part) {
  std::string bytes = package.LocalPart();
  for (const ZipBuilder::Written& w : package.Entries()) {
    if (w.name == corrupt_part) {
      // The middle third of the entry's stored data is overwritten: for data_size 300, bytes 100
      // through 199 change. A size of 2 changes only byte 0, and a size of 0 or 1 changes nothing.
      for (uint64_t i = w.data_size / 3; i < w.data_size * 2 / 3; ++i) {
        // Each byte written depends on its index within the entry, so the same damage is produced
        // on every run.
        bytes[w.data_offset + i] = static_cast<char>(0xA5 ^ (i * 31));
      }
      return bytes;
    }
  }
  throw std::invalid_argument("no part " + corrupt_part);
}

}  // namespace zizo::testing
