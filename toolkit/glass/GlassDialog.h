#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace plexa::glass
{
/** A dialog drawn as a glass card over the whole of one parent component. It dims the parent and
    takes every click, wheel and key that lands there, so the parent's other controls wait for the
    answer, while other windows of the process, other instances of a plug-in among them, go on
    working: it never enters JUCE's modal state, which would block the whole process.

    The first button added is the default one, drawn lit. Each button answers with its result; a
    button's key (Return, Escape) answers from anywhere in the dialog. The answer reaches onResult
    on the next message, after which the dialog deletes itself. Message thread only. */
class GlassDialog : public juce::Component,
                    private juce::FocusChangeListener,
                    private juce::KeyListener
{
public:
    GlassDialog (const juce::String& title, const juce::String& message);
    ~GlassDialog() override;

    /** A one-line text field under the message, at most `maxLength` characters long. */
    juce::TextEditor& addTextField (const juce::String& name, const juce::String& initialText, int maxLength);
    void addButton (const juce::String& text, int result, const juce::KeyPress& key);

    juce::TextEditor* getTextField (const juce::String& name) const;
    juce::String getTextFieldContents (const juce::String& name) const;
    const juce::String& getMessage() const noexcept { return message; }
    juce::Button* getButton (int result) const;

    /** Covers `parent`, takes the keyboard focus (into the first text field, its text selected)
        and waits for an answer. */
    void showOver (juce::Component& parent, std::function<void (int result)> onResult);

    /** Answers with `result`: the dialog hides at once, gives the focus back to where it was, and
        calls onResult and deletes itself on the next message. Later answers are ignored. */
    void dismiss (int result);

    bool isOpen() const noexcept { return open; }
    juce::Rectangle<int> getCardBounds() const noexcept { return card; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void focusGained (FocusChangeType) override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;
    void stopWatchingParent();

    struct Choice
    {
        std::unique_ptr<juce::TextButton> button;
        int result;
        juce::KeyPress key;
    };

    juce::TextLayout layoutMessage (float width) const;
    void renderCard (float scale);
    juce::Colour focusColour() const;
    void takeFocus();
    void restoreFocus();

    juce::String title, message;
    std::vector<std::unique_ptr<juce::TextEditor>> fields;
    std::vector<Choice> choices;
    std::function<void (int)> onResult;
    juce::Component::SafePointer<juce::Component> focusBefore, watchedParent;
    juce::Rectangle<int> card, messageArea;
    juce::Image cardImage;
    juce::Rectangle<int> cardImageArea;
    float cardImageScale = 0.0f;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassDialog)
};
} // namespace plexa::glass
