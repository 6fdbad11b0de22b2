#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalder::presets
{

// What presets need from a plug-in's parameters, kept free of any framework
// so the store can be shared and tested on its own. A plug-in implements it
// over its processor. Values are normalised (0 to 1), as the host sees them;
// a parameter is addressed by its index in the processor's order.
class ParameterHost
{
public:
    struct Parameter
    {
        std::string id;          // empty when the parameter has no string ID
        bool isBypass = false;   // the processor's bypass parameter
        bool isRanged = false;   // normalised values map onto a plain range
        float defaultValue = 0.0f;
    };

    virtual ~ParameterHost() = default;

    // Every parameter, in the processor's order.
    virtual std::vector<Parameter> parameters() const = 0;

    virtual float currentValue (std::size_t index) const = 0;

    // For a ranged parameter: the normalised value that reads back after
    // converting value to the plain range and back.
    virtual float roundTrip (std::size_t index, float value) const = 0;

    // Sets the value with host notification, outside any gesture.
    virtual void setValueNotifyingHost (std::size_t index, float value) = 0;

    // Sets value on behalf of a preset that stored `stored` (value is what reads back closest to it).
    // A host that can tell the parameter has not moved since may report `stored` again on saving.
    virtual void setLoadedValue (std::size_t index, float stored, float value)
    {
        (void) stored;
        setValueNotifyingHost (index, value);
    }

    virtual bool isMessageThread() const = 0;
};

} // namespace kalder::presets
