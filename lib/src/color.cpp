#include "lib/src/color.hpp"

#include "lib/stoutkit/platform/console.hpp"

namespace DeployerClient {

namespace {

// Puts the previous attributes back even when writing the text throws (a stream with
// exceptions switched on), so the console is never left coloured.
class attribute_restorer {
public:
    attribute_restorer(stoutkit::platform::console& console, unsigned short previous)
        : console_(console), previous_(previous)
    {
    }
    ~attribute_restorer() { console_.set_text_attributes(stoutkit::platform::stdout_handle, previous_); }

    attribute_restorer(const attribute_restorer&) = delete;
    attribute_restorer& operator=(const attribute_restorer&) = delete;

private:
    stoutkit::platform::console& console_;
    unsigned short previous_;
};

}  // namespace

unsigned short color_to_word(ColorCode code)
{
    switch (code) {
        case ColorCode::Cyan:
            return 11;
        case ColorCode::Green:
            return 10;
        case ColorCode::Yellow:
            return 14;
        case ColorCode::Red:
            return 12;
        case ColorCode::Magenta:
            return 13;
        case ColorCode::Blue:
            return 9;
        default:
            return 8;
    }
}

std::ostream& operator<<(std::ostream& out, const Color::colored_string& s)
{
    if (s.color == ColorCode::None) {
        return out << s.text;
    }

    // The attributes are those of the standard output console whatever stream is
    // written; redirected output cannot be read or set and gets the plain text.
    auto& console = stoutkit::platform::get_console();
    unsigned short previous = 0;
    if (!console.get_text_attributes(stoutkit::platform::stdout_handle, previous)) {
        return out << s.text;
    }
    auto word = static_cast<unsigned short>((previous & stoutkit::platform::background_mask) |
                                            color_to_word(s.color));

    out.flush();
    console.set_text_attributes(stoutkit::platform::stdout_handle, word);
    attribute_restorer restore(console, previous);
    out << s.text;
    out.flush();
    return out;
}

}  // namespace DeployerClient
