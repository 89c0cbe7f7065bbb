// What the main window needs of a document window: ending cell editing, the close question,
// the system settings that sheets follow, and the identity of the document. The document
// window itself arrives with the document layer; tests use a fake.
#pragma once

#include <QString>

#include <filesystem>

class QWidget;

namespace kesta::ui {

// How a document window obtained its work folder.
enum class OpenMode { Normal, New, Template, Recovery };

class DocumentWindow
{
public:
    virtual ~DocumentWindow() = default;

    // Ends in-place cell editing, keeping the entry.
    virtual void endEditing() = 0;
    // Asks whether the window may close (it may ask to save). With endingSession the question
    // has no Cancel and the answer cannot stop the close. True when the window may go.
    virtual bool queryClose(bool endingSession) = 0;
    // Applies the cycle-cursor and grid-line system settings to every level sheet at once.
    virtual void applySheetSettings(bool cycleCellCursor, bool gridLinesOnLayoutSheets) = 0;
    virtual QString caption() const = 0;
    virtual std::filesystem::path workFolder() const = 0;
    virtual OpenMode openMode() const = 0;
    // The widget shown in the MDI area; nullptr for windows without one (tests).
    virtual QWidget *widget() = 0;
};

} // namespace kesta::ui
