/*
 * A report box built in code: a read-only text pane with OK, or OK and Cancel, plus a single-shot
 * timer. SetReport converts the caller's text through ConvertText and keeps it. ShowText puts the
 * kept text on screen, at once for an open modeless box, otherwise when OnInitDialog runs. With
 * auto-close on, OnInitDialog starts the timer and relabels OK as Stop. OnOK then only stops the
 * countdown, while OnTimer closes the box through the base class's OK.
 */
#include "shell/ReportDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>

namespace
{
// The length of the UTF-8 sequence a lead byte starts; a stray byte counts as one.
size_t SequenceLength(unsigned char lead)
{
    // Bytes 0xF8 and above fail this test and reach the next one, which gives them length 1, as it
    // gives a stray byte below 0xC0.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

constexpr QSize kInitialSize(380, 260);
} // namespace

ReportDialog::ReportDialog(const char* template_name, QWidget* parent, bool modal)
    : CSmartDialog(template_name, parent, modal ? 0.5f : 0.75f, modal ? 0.5f : 0.25f,
                   kSavePosition | kSaveSize),
      m_modal(modal)
{
    // A null template name compares as empty and gets the plain caption; only "CommandDialog" gets
    // "Command Report".
    m_caption = std::strcmp(template_name ? template_name : "", "CommandDialog") == 0 ? QStringLiteral("Command Report")
                                                                                       : QStringLiteral("Report");
    MakeControls();
}

ReportDialog::ReportDialog(bool modal)
    : CSmartDialog("ReportOKDialog", nullptr, 0.75f, 0.25f, kSavePosition | kSaveSize), m_modal(modal)
{
    m_caption = QStringLiteral("Report");
    MakeControls();
}

// The template: the text above, the buttons centred below it.
void ReportDialog::MakeControls()
{
    setObjectName(QString::fromStdString(TemplateName()));
    setWindowTitle(m_caption);
    setModal(m_modal);
    SetResizable(true);
    resize(kInitialSize);
    const bool ok_cancel = TemplateName() == "ReportOKCancelDialog";
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("101");
    m_text->setReadOnly(true);
    // In the 380 by 260 start size the text takes 360 by 204 at (10,10), leaving the strip below
    // for 26-pixel buttons at y 224.
    m_text->setGeometry(10, 10, kInitialSize.width() - 20, kInitialSize.height() - 56);
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    const int y = kInitialSize.height() - 36;
    if (ok_cancel) {
        m_cancel = new QPushButton("Cancel", this);
        m_cancel->setObjectName("2");
        // The pair straddles the centre at 190: OK spans 95 to 185 and Cancel 195 to 285. A lone
        // OK spans 145 to 235.
        m_ok->setGeometry(kInitialSize.width() / 2 - 95, y, 90, 26);
        m_cancel->setGeometry(kInitialSize.width() / 2 + 5, y, 90, 26);
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    } else {
        m_ok->setGeometry(kInitialSize.width() / 2 - 45, y, 90, 26);
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kAutoCloseTimer); });
}

std::string ReportDialog::ConvertText(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    const size_t length = std::strlen(text);
    size_t end = length;
    // A line end at the very end shows no empty last line.
    if (end > 0 && text[end - 1] == '\n') {
        --end;
        if (end > 0 && text[end - 1] == '\r')
            --end;
    }
    for (size_t i = 0; i < end;) {
        const char c = text[i];
        size_t take = 1;
        std::string piece;
        if (c == '\n') {
            piece = "\r\n";
        } else if (c == '\r' && i + 1 < end && text[i + 1] == '\n') {
            piece = "\r\n";
            take = 2;
        } else {
            // Whole UTF-8 sequences are copied, so the size cap never splits one. The min keeps a
            // sequence cut short by the end of the text from reading past it.
            take = std::min(SequenceLength(static_cast<unsigned char>(c)), end - i);
            piece.assign(text + i, take);
        }
        // The cap counts converted bytes, so each added carriage return uses up room. The loop
        // stops before the first piece that would pass kMaxText, so the result is at most 10240
        // bytes.
        if (out.size() + piece.size() > static_cast<size_t>(kMaxText))
            break;
        out += piece;
        i += take;
    }
    return out;
}

void ReportDialog::SetReport(const char* text, const char* title)
{
    m_title = QString::fromUtf8(title ? title : "");
    m_buffer = ConvertText(text);
    // A modal box, or one not yet open, shows the new text when OnInitDialog calls ShowText.
    if (!m_modal && IsOpen()) {
        ShowText();
        show();
    }
}

void ReportDialog::SetAutoClose(bool on, int time_ms)
{
    m_auto_close = on;
    m_auto_close_time = time_ms;
}

void ReportDialog::ShowText()
{
    setWindowTitle(m_title.isEmpty() ? m_caption : m_title);
    QString shown = QString::fromUtf8(m_buffer.data(), static_cast<qsizetype>(m_buffer.size()));
    shown.replace("\r\n", "\n");
    m_text->setPlainText(shown);
}

bool ReportDialog::OnInitDialog()
{
    CSmartDialog::OnInitDialog();
    ShowText();
    if (m_auto_close) {
        m_timer.start(m_auto_close_time);
        m_ok->setText("Stop");
    }
    if (TemplateName() == "ReportOKCancelDialog")
        SetControlLayout({{m_text, 9, 3}, {m_ok, 10, 0}, {m_cancel, 6, 0}}, 0);
    else
        SetControlLayout({{m_text, 9, 3}, {m_ok, 2, 0}}, 0);
    return true;
}

void ReportDialog::OnOK()
{
    // The label test also catches a box still reading Stop after its timer has stopped. Either way
    // the press only disarms auto-close and relabels OK, and a second press closes the box.
    if (m_timer.isActive() || (m_auto_close && m_ok->text() == "Stop")) {
        m_timer.stop();
        m_auto_close = false;
        m_ok->setText("OK");
        return;
    }
    CSmartDialog::OnOK();
}

void ReportDialog::OnTimer(int id)
{
    if (id != kAutoCloseTimer)
        return;
    // The base OnOK is called directly, so the Stop test in this class's OnOK cannot hold back the
    // timer's close.
    m_timer.stop();
    CSmartDialog::OnOK();
}
