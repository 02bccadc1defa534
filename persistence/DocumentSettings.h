#pragma once

#include "ModelCodes.h"

#include <QString>
#include <QtGlobal>

/// Every view, colour, marker, movie, export, printer and buffer setting a
/// document file carries. Each member is named after its element path below
/// the root element: `net.color.gradientdepth` is `net/color/gradientdepth`.
/// Default construction gives the values of a new document.
struct DocumentSettings {
    struct General {
        struct Bufflength {
            quint32 excitation = 10000; // samples per excitation wave-file buffer
            quint32 output = 10000;     // samples per output sound-file buffer
            bool operator==(const Bufflength&) const = default;
        } bufflength;
        bool operator==(const General&) const = default;
    } general;

    struct Net {
        int resolution = 128;
        int display = 1;                // 0 lines, otherwise filled triangles
        int aspectratio = 1;            // non-zero: follow the room's proportions
        struct Color {
            int gradient = 1;
            double gradientdepth = 0.4;
            int hsv = 1;
            int smooth = 1;
            quint32 value = 255;        // blue; a freshly constructed document has green
            /// Light the surface by its slope: 1 on, 0 off, -1 as the mode
            /// says (on for the height map, off for the gradients).
            int shade = -1;
            /// The height map's colour range: ±`value` when `fixed`, otherwise
            /// the running peak of the field.
            struct Range {
                bool fixed = false;
                double value = 1.0;
                bool operator==(const Range&) const = default;
            } range;
            bool operator==(const Color&) const = default;
            /// Whether the surface is lit, `shade` resolved for `hsv`.
            bool shadedBySlope() const { return shade >= 0 ? shade != 0 : hsv == GradientMode::kHeightMap; }
        } color;
        bool operator==(const Net&) const = default;
    } net;

    struct View {
        struct Lines {
            int format = 0;
            int thickness = 0;
            bool operator==(const Lines&) const = default;
        } lines;
        struct Background {
            quint32 color = 0;          // black
            bool operator==(const Background&) const = default;
        } background;
        double perspective = 6.1;
        bool flat = false;
        bool allframes = true;
        struct Angle {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            bool operator==(const Angle&) const = default;
        } angle;
        double magnification = 1.0;
        /// Where the mouse moved the picture: drawing units at the depth of
        /// the scene's centre, x to the right and y up on the screen.
        struct Pan {
            double x = 0.0;
            double y = 0.0;
            bool operator==(const Pan&) const = default;
        } pan;
        struct Marker {
            struct Rod {
                bool active = true;
                quint32 color = 0;
                bool operator==(const Rod&) const = default;
            };
            Rod excitation{true, 0xFF0000}; // red
            Rod output{true, 0x00FF00};     // green; kept by a reset
            double height = 1.0;
            double radius = 0.15;
            bool pipe = false;
            bool operator==(const Marker&) const = default;
        } marker;
        struct Time {
            int display = 1;
            int unit = 1;
            bool operator==(const Time&) const = default;
        } time;
        bool operator==(const View&) const = default;
    } view;

    struct Movie {
        QString filename = QStringLiteral("movie"); // directory of images and screenshots
        QString format = QStringLiteral("PNG");
        int quality = -1;               // -1: the image writer's default
        struct Size {
            int x = 720;
            int y = 576;
            bool operator==(const Size&) const = default;
        } size;
        bool resize = true;
        struct Color {
            bool active = false;
            int bpp = 8;
            bool operator==(const Color&) const = default;
        } color;
        // Record writes one MP4 with sound instead of the images. Stored
        // only when it differs from these values.
        struct Video {
            bool active = false;
            int fps = 25;               // movie frames per second
            double speed = 1.0;         // simulated seconds per movie second
            int audio = 0;              // output (from 0) whose sound file is the soundtrack; -1 none
            bool operator==(const Video&) const = default;
        } video;
        bool operator==(const Movie&) const = default;
    } movie;

    struct Exportfile {
        QString filename = QStringLiteral("wavefield2D.m");
        bool plotting = true;
        bool comments = true;
        bool operator==(const Exportfile&) const = default;
    } exportfile;

    struct Printer {
        int resolution = 200;           // dots per inch
        bool landscape = false;
        bool operator==(const Printer&) const = default;
    } printer;

    bool operator==(const DocumentSettings&) const = default;
};
