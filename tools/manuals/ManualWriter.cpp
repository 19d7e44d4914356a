/*
 * Turns one Markdown manual into an A4 PDF through a QTextDocument. WriteManual reads the headings
 * with Headings and refuses a source whose first heading is not level 1. It parses the text, loads
 * its pictures and inserts a contents list with placeholder page numbers. It then lays the
 * document out repeatedly, writing each entry's page number until a pass changes nothing. Last, it
 * paints the document page by page into a QPdfWriter with a footer. Contents entries and body
 * headings are paired by index, so Qt's parse must yield exactly as many headings as Headings
 * does.
 */
#include "ManualWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <map>
#include <sstream>

namespace manuals
{
namespace
{
// Pages are laid out at 96 dots per inch, the document's own unit.
constexpr int kResolution = 96;
// Pixels kept free at the foot of each page for the page number; the document's page height is the
// paint area minus this strip, so text never reaches the footer.
constexpr int kFooter = 28;
// Upper bound on the layout passes that settle the contents' page numbers; the loop stops sooner
// once a pass changes no entry.
constexpr int kMaxPasses = 4;

bool IsFence(const std::string& line)
{
    // A fence opens or closes only when three backticks or three tildes start the line; rfind from
    // position 0 tests just the prefix.
    return line.rfind("```", 0) == 0 || line.rfind("~~~", 0) == 0;
}

// Loads every picture the text names and gives it the width of the page at most.
bool AddPictures(QTextDocument& document, const QString& base, qreal page_width, std::string& error)
{
    // The image positions and formats are gathered in a first sweep and changed in a second, so no
    // format is edited while the blocks' fragments are being walked.
    std::vector<std::pair<int, QTextImageFormat>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                images.emplace_back(fragment.position(), fragment.charFormat().toImageFormat());
        }
    for (auto& [position, format] : images) {
        const QString name = format.name();
        // Picture names in the text are taken relative to the source's folder.
        const QString path = QDir(base).filePath(name);
        QImage image(path);
        if (image.isNull()) {
            error = "cannot read the picture " + path.toStdString();
            return false;
        }
        // Registering the image under the name the text uses lets the document draw it from this
        // resource.
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        // Screenshots taken at twice the density are shown at their logical size.
        const qreal ratio = name.contains("-2x") ? 2.0 : 1.0;
        // Example: a 1600 x 900 "-2x" screenshot has a logical width of 800; on a page 642 wide it
        // gets width 642 and height 642 * 900 / 1600, about 361, keeping its proportions.
        const qreal width = std::min(page_width, image.width() / ratio);
        format.setWidth(width);
        format.setHeight(width * image.height() / image.width());
        // The image occupies one character position, so selecting from position to position + 1
        // puts the new size on that image alone.
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    return true;
}

// The heading blocks of the body, in order (the title and the contents excepted).
std::vector<QTextBlock> BodyHeadings(QTextDocument& document, int skip_blocks)
{
    std::vector<QTextBlock> blocks;
    int index = 0;
    // Counting blocks lets the first skip_blocks blocks (everything up to the last contents entry)
    // be passed over.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++index)
        if (index >= skip_blocks && block.blockFormat().headingLevel() > 0)
            blocks.push_back(block);
    return blocks;
}

} // namespace

const std::vector<ManualName>& Manuals()
{
    static const std::vector<ManualName> names = {
        {"kdx", "kdx.pdf"}, {"user", "user.pdf"}, {"started", "started.pdf"},
        {"notes", "notes.pdf"}, {"changelog", "changelog.pdf"},
    };
    return names;
}

std::vector<Heading> Headings(const std::string& markdown)
{
    std::vector<Heading> headings;
    std::istringstream in(markdown);
    std::string line;
    bool fenced = false;
    while (std::getline(in, line)) {
        // CRLF sources: dropping the trailing carriage return lets "## First\r" read as the
        // heading "First".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (IsFence(line)) {
            // Each fence line toggles the state, so "#" lines inside code blocks are never taken
            // as headings.
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        size_t level = 0;
        while (level < line.size() && line[level] == '#')
            ++level;
        // A heading needs one to six '#' marks followed by a space: "##Not either", a bare "#" and
        // seven marks are all rejected.
        if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ')
            continue;
        std::string text = line.substr(level + 1);
        // Trailing blanks and closing marks are dropped, so "### Deeper ###" gives "Deeper".
        while (!text.empty() && (text.back() == ' ' || text.back() == '#'))
            text.pop_back();
        headings.push_back({int(level), text});
    }
    return headings;
}

bool WriteManual(const std::string& markdown, const std::string& base_folder, const std::string& pdf_path,
                 std::string& error)
{
    const std::vector<Heading> headings = Headings(markdown);
    // The first heading becomes the PDF's title and is left out of the contents list, hence it
    // must be level 1.
    if (headings.empty() || headings.front().level != 1) {
        error = "the manual does not begin with a title (a level-1 heading)";
        return false;
    }
    QPdfWriter writer(QString::fromStdString(pdf_path));
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter);
    writer.setTitle(QString::fromStdString(headings.front().text));
    writer.setCreator("kdx manuals");
    // The area inside the margins in 96-dpi pixels; the document's pages are this area less the
    // footer strip.
    const QRect body = writer.pageLayout().paintRectPixels(kResolution);
    const QSizeF page(body.width(), body.height() - kFooter);

    QTextDocument document;
    // Zero margin makes document coordinates start at the paint area's corner, so a block's top
    // divided by the page height gives its page.
    document.setDocumentMargin(0);
    QFont font("Liberation Serif");
    font.setPixelSize(15);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("");
    document.setMarkdown(QString::fromStdString(markdown), QTextDocument::MarkdownDialectGitHub);
    if (!AddPictures(document, QString::fromStdString(base_folder), page.width(), error))
        return false;
    // Air between paragraphs and above headings; tables keep their own.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (at.currentTable() != nullptr)
            continue;
        QTextBlockFormat format = block.blockFormat();
        // std::max keeps any larger spacing the parse already gave; list items and table cells
        // keep theirs.
        if (format.headingLevel() > 0)
            format.setTopMargin(std::max(format.topMargin(), 10.0));
        else if (block.textList() == nullptr)
            format.setBottomMargin(std::max(format.bottomMargin(), 6.0));
        at.setBlockFormat(format);
    }
    // Setting a page size makes the layout paginate from here on.
    document.setPageSize(page);

    // The contents go after the title: one line per heading below the title, the
    // page number at the right margin; the text starts on a page of its own.
    QTextCursor cursor(document.begin());
    // The contents go after the document's first block.
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat contents_title;
    // Level 0 marks the contents title as no heading, so it does not count among the text's
    // headings.
    contents_title.setHeadingLevel(0);
    contents_title.setTopMargin(18);
    contents_title.setBottomMargin(8);
    QTextCharFormat contents_title_chars;
    contents_title_chars.setFontPointSize(15);
    contents_title_chars.setFontWeight(QFont::Bold);
    cursor.insertBlock(contents_title, contents_title_chars);
    cursor.insertText("Contents");
    std::vector<int> entry_blocks;
    for (size_t i = 1; i < headings.size(); ++i) {
        QTextBlockFormat entry;
        // Level-2 headings sit at the left edge, level 3 one indent in, and so on; a further
        // level-1 heading also gets no indent.
        const int indent = std::max(0, headings[i].level - 2);
        entry.setIndent(indent);
        // Tab positions count from the indented edge.
        entry.setTabPositions(
            {QTextOption::Tab(page.width() - indent * document.indentWidth() - 2, QTextOption::RightTab)});
        QTextCharFormat chars;
        chars.setFontWeight(headings[i].level <= 2 ? QFont::Bold : QFont::Normal);
        cursor.insertBlock(entry, chars);
        // "0" holds the place of the page number until the passes below fill it in.
        cursor.insertText(QString::fromStdString(headings[i].text) + "\t0");
        entry_blocks.push_back(cursor.block().blockNumber());
    }
    // The block right after the last contents entry, where the text resumes; with no headings past
    // the title it follows the contents title.
    const int skip = cursor.block().blockNumber() + 1;
    // The text begins on a fresh page; when nothing follows the contents, no break is set.
    if (QTextBlock first = document.findBlockByNumber(skip); first.isValid()) {
        QTextCursor at(first);
        QTextBlockFormat format = first.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        at.setBlockFormat(format);
    }

    // Page numbers change nothing of the layout above them, but a second pass
    // makes sure.
    std::vector<QTextBlock> body_headings = BodyHeadings(document, skip);
    // Entries and body headings are paired by position, so differing counts are refused rather
    // than numbered against the wrong headings.
    if (body_headings.size() != entry_blocks.size()) {
        error = "the text has " + std::to_string(body_headings.size()) + " headings where its source has " +
                std::to_string(entry_blocks.size());
        return false;
    }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool changed = false;
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        // Asking for the last block's rectangle lays out the whole document, so the heading
        // positions below are final for this pass.
        layout->blockBoundingRect(document.lastBlock());
        for (size_t i = 0; i < entry_blocks.size(); ++i) {
            // Example: a heading whose top is at 1530 on pages 1000 high is on page 1530 / 1000 +
            // 1 = 2.
            const int number = int(layout->blockBoundingRect(body_headings[i]).top() / page.height()) + 1;
            QTextBlock entry = document.findBlockByNumber(entry_blocks[i]);
            const QString text = QString::fromStdString(headings[i + 1].text) + "\t" + QString::number(number);
            // Unchanged entries are left alone, so a pass that edits nothing ends the loop.
            if (entry.text() == text)
                continue;
            changed = true;
            QTextCursor edit(entry);
            // The whole entry line is selected and replaced, the title and number together.
            edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            edit.insertText(text);
        }
        if (!changed)
            break;
        // After the edits the heading blocks are looked up again for the next pass.
        body_headings = BodyHeadings(document, skip);
    }

    QPainter painter;
    // Fails when the PDF cannot be opened, for example when its folder does not exist; this
    // function makes no folders.
    if (!painter.begin(&writer)) {
        error = "cannot write " + pdf_path;
        return false;
    }
    QFont footer("Liberation Sans");
    footer.setPixelSize(11);
    // The layout is made lazily: asking for the last block's place makes all of it.
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    // Counted after the full layout just above, so the "of N" in every footer is final.
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !writer.newPage()) {
            error = "cannot write " + pdf_path;
            return false;
        }
        painter.save();
        // Shifting up by p pages draws page p's slice of the document at the top of the PDF page.
        painter.translate(0, -p * page.height());
        // A line that starts exactly where the next page begins belongs to that page.
        document.drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height() - 1));
        painter.restore();
        painter.setFont(footer);
        painter.setPen(QColor(90, 90, 90));
        // The footer sits in the strip below the document's page, 8 pixels under its top, centred.
        painter.drawText(QRectF(0, body.height() - kFooter + 8, page.width(), kFooter - 8), Qt::AlignHCenter,
                         "Page " + QString::number(p + 1) + " of " + QString::number(pages));
    }
    // Ending the painter finishes the file; a failure here is reported like the one at the start.
    if (!painter.end()) {
        error = "cannot write " + pdf_path;
        return false;
    }
    return true;
}

} // namespace manuals
