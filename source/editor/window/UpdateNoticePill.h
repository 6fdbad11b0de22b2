#pragma once

#include "updates/Checker.h"
#include "updates/UpdateNotice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nimb::ui
{
/** The update notice: a small glass capsule reading "UPDATE 1.2.0" that shows only while the checker offers
    a version the user has not dismissed and checks are on. Hovering turns its text into the download action,
    a click opens the download, the cross dismisses that version. While the window it sits in shows, it lets
    the checker start its daily check. */
class UpdateNoticePill : public juce::Component,
                         public juce::SettableTooltipClient,
                         private juce::ChangeListener,
                         private juce::Timer
{
public:
    explicit UpdateNoticePill (kalder::updates::Checker&);
    ~UpdateNoticePill() override;

    /** The colour of the current light, asked at each paint. */
    std::function<juce::Colour()> accent;

    /** Reads the checker's cached answer again and shows or hides the notice. */
    void refresh();

    /** Places the capsule centred at the top of `plot` (editor coordinates) for the UI scale. */
    void placeIn (juce::Rectangle<float> plot, float scale);

    bool openDownload();
    void dismiss();

    const kalder::updates::UpdateNotice& getNotice() const noexcept { return notice; }
    bool isOffered() const noexcept { return offered; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int pollIntervalMs = 333;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void timerCallback() override;
    juce::Rectangle<float> crossArea() const;

    kalder::updates::Checker& checker;
    kalder::updates::UpdateNotice notice;
    bool offered = false;
    bool checksEnabled = false;
    float scale = 1.0f;
};
} // namespace nimb::ui
