#pragma once

// Coloured text for the human-readable output. A text travels with its colour as a
// Color::colored_string; a Color object, made from the colour setting, decides whether
// colour is used at all. Writing a coloured string sets the console's text attributes
// around the text (never escape bytes in the text itself), so output redirected to a
// file or a pipe is plain text.

#include <ostream>
#include <string>
#include <utility>

namespace DeployerClient {

enum class ColorCode {
    Cyan = 0,
    Green = 1,
    Yellow = 2,
    Red = 3,
    Magenta = 4,
    Blue = 5,
    None = 6,  // plain text: written without any console call
};

class Color {
public:
    // A text and the colour it is written in.
    class colored_string {
    public:
        colored_string(std::string&& text_, ColorCode code) : text(std::move(text_)), color(code) {}
        colored_string(const char* text_, ColorCode code) : text(text_), color(code) {}
        colored_string(const std::string& text_, ColorCode code) : text(text_), color(code) {}

        std::string text;
        ColorCode color;
    };

    explicit Color(bool enabled) : enabled_(enabled) {}

    // The text in the given colour when colour is on, else plain (ColorCode::None).
    template <typename T>
    colored_string colorize(T text, ColorCode code) const
    {
        return colored_string(std::move(text), enabled_ ? code : ColorCode::None);
    }

    template <typename T>
    colored_string red(T text) const
    {
        return colorize(std::move(text), ColorCode::Red);
    }
    template <typename T>
    colored_string green(T text) const
    {
        return colorize(std::move(text), ColorCode::Green);
    }
    template <typename T>
    colored_string yellow(T text) const
    {
        return colorize(std::move(text), ColorCode::Yellow);
    }
    template <typename T>
    colored_string cyan(T text) const
    {
        return colorize(std::move(text), ColorCode::Cyan);
    }
    template <typename T>
    colored_string magenta(T text) const
    {
        return colorize(std::move(text), ColorCode::Magenta);
    }

private:
    bool enabled_;
};

// The console attribute word of a colour: the Windows foreground bits (1 blue, 2 green,
// 4 red, 8 intensity); grey (8) for a code without a colour of its own.
unsigned short color_to_word(ColorCode code);

// Writes the text. A coloured text is written between two attribute changes of the
// standard output console (its background kept, its foreground replaced); `out` is
// flushed before and after so the change covers exactly the text. When standard output
// is not a console, or for ColorCode::None, the text is written plain.
std::ostream& operator<<(std::ostream& out, const Color::colored_string& s);

}  // namespace DeployerClient
