#pragma once
// The texts of the result file and of the log entries that tools read back, defined once:
// the writers print them and varn-report's reader matches lines against them. Each begins
// with the line break of its own write; a conversion stands for the number on the line.
// The bytes are ISO-8859-1 ("\xE4" is "ä", "\xFC" "ü", "\xF6" "ö", "\xDF" "ß", "\xB0" "°").
#include <string_view>

namespace output_format {

// The literal text of a format up to its first conversion, without its leading line break: the
// prefix by which a reader finds the line or entry ("3 kf     " of "\n3 kf     %lf").
constexpr std::string_view entry_prefix(std::string_view fmt) {
    if (!fmt.empty() && fmt.front() == '\n') fmt.remove_prefix(1);
    return fmt.substr(0, fmt.find('%'));
}

// Log: the start of an entry that refuses a line of the parameter file, before the line's number
// (" %ld: ..." follows).
inline constexpr char kInputLineError[] = "\n0 ERROR Eingabefehler in varn_input.txt - Zeile";

// Result file: header.
inline constexpr char kTitle[] = "\n_________________ VARN OUTPUT FILE ________________";
inline constexpr char kGdxLine[] = "\n %lf   Abstand der Gitterpunkte im Grid in x Richtung m";
inline constexpr char kGdzLine[] = "\n %lf   Abstand der Gitterpunkte im Grid in z Richtung m";
inline constexpr char kXFirstLine[] = "\n %lf   Minimum Wert x - Aufstrom von Brunnen = 0.0";
inline constexpr char kXLastLine[] = "\n %lf   Maximal Wert x - Abstrom  von Brunnen = 0.0";
inline constexpr char kXCountLine[] =
    "\n %d    Anzahl Elemente in x  - n\xE4"
    "chste Zeile ist Vektor der X-Positions in Plots";
inline constexpr char kZCountLine[] =
    "\n %d    Anzahl Elemente in z - n\xE4"
    "chste Zeile ist Vektor der z-Positions in Plots";

// Result file: data rows. A row is a line break, then each value with one of these.
inline constexpr char kRowBreak[] = "\n";
inline constexpr char kValue1[] = "%7.1lf ";  // positions and half-widths (m)
inline constexpr char kValue2[] = "%7.2lf ";  // temperatures (°C)

// Result file: section and mean headings.
inline constexpr char kMonthHeading[] =
    "\n#    xz Temperaturmatrix f\xFC"
    "r MON = %d";
inline constexpr char kMeansHeading[] =
    "\n#    Ausgabe der mittleren GW Temperaturen in x (Grid wie oben) f\xFC"
    "r MON Zeilen - z=Zeitachse";

// Result file: the two extents, each with the line for an extent that could not be measured.
inline constexpr char kLmaxLine[] =
    "\n %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFC"
    "r dT >= 1\xB0"
    "C";
inline constexpr char kLmaxNoneLine[] =
    "\n %d    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  "
    "Berechnungsdauer vergr\xF6\xDF"
    "ern";
inline constexpr char kLmaxMeanLine[] =
    "\n %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFC"
    "r dT >= 1\xB0"
    "C - Mittelwert \xFC"
    "ber GW M\xE4"
    "chtigkeit";
inline constexpr char kLmaxMeanNoneLine[] =
    "\n %d    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  "
    "Berechnungsdauer vergr\xF6\xDF"
    "ern";

// Result file: plan view and closing line.
inline constexpr char kLYLine[] = "\n %f    Max Breite der Temp.anomalie in Y Richtung";
inline constexpr char kBmaxLine[] = "\n %f    Max hydraulische Breite bei Qmax in Y Richtung";
inline constexpr char kEndLine[] = "\n______________________END FILE________________________";

// Log: the extents, written right after their result lines.
inline constexpr char kLmaxEntry[] =
    "\n4 %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFC"
    "r dT >= 1\xB0"
    "C";
inline constexpr char kLmaxNoneEntry[] =
    "\n4 %d    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  "
    "Berechnungsdauer vergr\xF6\xDF"
    "ern";
inline constexpr char kLmaxMeanEntry[] =
    "\n4 %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFC"
    "r dT >= 1\xB0"
    "C - Mittelwert \xFC"
    "ber GW M\xE4"
    "chtigkeit";
inline constexpr char kLmaxMeanNoneEntry[] =
    "\n4 %d    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  "
    "Berechnungsdauer vergr\xF6\xDF"
    "ern";

// Log: the derived values of the echo (the parameters' own echo is in core/parameter_layout),
// and the layer counts of the model set-up, which place the filter section in the section rows.
inline constexpr char kCvEntry[] = "\n4 cv     %lf";
inline constexpr char kLamAquEntry[] = "\n4 lamAqu %lf";
inline constexpr char kQBmeanEntry[] = "\n4 QBmean %lf";
inline constexpr char kTEBmEntry[] = "\n4 TEBm   %lf";
inline constexpr char kT_BCmEntry[] = "\n4 T_BCm  %lf";
inline constexpr char kBmeanEntry[] = "\n4 Bmean  %lf";
inline constexpr char kQmaxEntry[] = "\n4 Qmax   %lf";
inline constexpr char kBmaxEntry[] = "\n4 Bmax   %lf";
inline constexpr char kX0maxEntry[] = "\n4 x0max  %lf";
inline constexpr char kNzAEntry[] = "\n2 nzA    %d";
inline constexpr char kNzHEntry[] = "\n2 nzH    %d";
inline constexpr char kNzSEntry[] = "\n2 nzS    %d";
inline constexpr char kNzpuEntry[] = "\n2 nzpu   %d";
inline constexpr char kNzEntry[] = "\n2 nz     %d";

// Log: a value left at 0 in the parameter file that the program chooses; the value's name
// follows "gw.".
inline constexpr char kAutosetStepEntry[] = "\n2 AUTOSET gw.step";
inline constexpr char kAutosetNcYEntry[] = "\n2 AUTOSET gw.nc_y";
inline constexpr char kAutosetGdzEntry[] = "\n2 AUTOSET gw.Gdz";
inline constexpr char kAutosetGdxEntry[] = "\n2 AUTOSET gw.Gdx";
inline constexpr char kAutosetMinxEntry[] = "\n2 AUTOSET gw.minx_out";
inline constexpr char kAutosetMaxxEntry[] = "\n2 AUTOSET gw.maxx_out";
// The text before the name of an automatic choice's entry ("2 AUTOSET gw.").
constexpr std::string_view autoset_prefix() {
    const std::string_view e = entry_prefix(kAutosetStepEntry);
    return e.substr(0, e.rfind('.') + 1);
}
// Log: the steps per period and the years of the column grid cut to their limits.
inline constexpr char kStepLimitEntry[] = "\n2 Eingabe step > 50 - Wert korrigiert auf Maximalwert 50";
inline constexpr char kNcYLimitEntry[] = "\n2 Eingabe nc_y >> - Wert korrigiert auf Maximalwert %d";
// Log: the warning that the layer thickness was cut to 3.0 m, with the thickness asked for.
inline constexpr char kGdzLimitEntry[] = "\n1 Warning Gdz Eingabe = %lf musste auf 3.0 m adaptiert werden ";
// Log: the well type, the entry that closes the echo of the parameters.
inline constexpr char kFullWellEntry[] =
    "\n2 Vollkommener Brunnen d.h L\xE4nge Filterror = Grundwasserm\xE4"
    "chtigkeit";
inline constexpr char kPartialWellEntry[] =
    "\n2 Unvollkommener Brunnen: L\xE4nge Filterrohr = H; Flurabstand A, Stauer S adaptiert";
// Log: a conduction step that reached the smallest step without the accuracy asked for.
inline constexpr char kOdeSolverEntry[] =
    "\n1 PROBLEMS WITH ODE SOLVER - DTMIN zu gro\xDF - L\xF6"
    "sung vermutlich falsch";

// Log: a plan-view half-width without a sign change or without convergence.
inline constexpr char kPlanViewFaultEntry[] = "\n1 Fehler in Ausgaberoutine xy Ebenen";

// Log: the result entries that a report draws from.
inline constexpr char kAxesEntry[] = "\n4 Hauptachsen der Ausbreitungsellipse LX = %lf   LY = %lf  ";
inline constexpr char kPlumeEntry[] = "\n4 Berechnung Ingerle:  L_Ingerle = %lf    B_Ingerle = %lf     B_Brunnen = %lf";

// Standard output: the result line of a run that was not stopped.
inline constexpr char kResultHeatLine[] = "\n Result Heat = %d";

// Log: the timing entry and the entry that closes a complete run.
inline constexpr char kTimingEntry[] = "\n2 ZEIT FUER BERECHNUNG in sec: %12.2f ";
inline constexpr char kClosingEntry[] = "\n2 SUCESS - PROGRAMM TERMINATES CORRECT";

}  // namespace output_format
