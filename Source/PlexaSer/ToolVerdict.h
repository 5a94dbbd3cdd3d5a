// The tool a new contact is taken for, from its measured size: below VALUE1
// a pen, above VALUE2 an eraser, else the mouse; and how the verdict (or the
// bare size, when the companion asked for sizes) reaches the companion.
#ifndef SLATEWICK_TOOLVERDICT_H
#define SLATEWICK_TOOLVERDICT_H

enum ToolKind {
    TOOL_PEN,
    TOOL_MOUSE,
    TOOL_ERASER,
};

ToolKind ClassifyTool(int measure, int value1, int value2);

// The four-letter code the companion is sent: "pend", "moue", "earh".
const char* ToolCode(ToolKind tool);

// How a board announces its verdicts.
enum ToolVerdictStyle : unsigned {
    VERDICT_PLAIN = 0,
    VERDICT_PRINT = 1u << 0,          // print "****pen****", "earh", "****mouse****"
    // The codes only go out once the companion has announced itself; an
    // eraser without it starts the companion instead.
    VERDICT_NEEDS_COMPANION = 1u << 1,
};

// With `sizeReport` the measure goes to the companion as a number ("%i");
// otherwise the verdict's code is sent (an eraser also starts the
// companion software first).
void AnnounceTool(int measure, bool sizeReport, int value1, int value2, unsigned style);

// A verdict already reached (boards whose thresholds take other measures)
// sent in the same way as AnnounceTool's.
void AnnounceVerdict(ToolKind tool, unsigned style);

#endif
