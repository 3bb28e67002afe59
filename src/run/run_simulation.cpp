#include "run/run_simulation.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/constants.hpp"
#include "model/anomaly_extent.hpp"
#include "run/setup_model.hpp"
#include "model/transport_step.hpp"
#include "numerics/output_grid.hpp"
#include "numerics/scalar.hpp"
#include "core/log.hpp"
#include "run/result_writer.hpp"

namespace {

// Header of the result file, written once at the end of the last month of year `year`,
// after Gdx has been fixed.
void write_header(Gw& gw) {
    int x_count = 0;
    double x_first = gw.minx_out;
    double x_last = gw.maxx_out;
    write_results(gw, 0, 0, 0, x_count, x_first, x_last);
    std::FILE* out = gw.result;
    std::fprintf(out, "\n_________________ VARN OUTPUT FILE ________________");
    std::fprintf(out, "\n %lf   Abstand der Gitterpunkte im Grid in x Richtung m", gw.Gdx);
    std::fprintf(out, "\n %lf   Abstand der Gitterpunkte im Grid in z Richtung m", gw.Gdz);
    std::fprintf(out, "\n %lf   Minimum Wert x - Aufstrom von Brunnen = 0.0", x_first);
    std::fprintf(out, "\n %lf   Maximal Wert x - Abstrom  von Brunnen = 0.0", x_last);
    std::fprintf(out, "\n %d    Anzahl Elemente in x  - n\xE4" "chste Zeile ist Vektor der X-Positions in Plots", x_count);
    write_results(gw, 1, 0, 0, x_count, x_first, x_last);
    std::fprintf(out, "\n %d    Anzahl Elemente in z - n\xE4" "chste Zeile ist Vektor der z-Positions in Plots", gw.nz + 1);
    std::fprintf(out, "\n");
    double z = 0.0;
    for (int k = 0; k <= gw.nz; ++k) {
        std::fprintf(out, "%7.1lf ", z);
        z = z + gw.Gdz;
    }
}

// The two extent lines: the result-file line first, then its log entry.
void write_extents(Gw& gw) {
    if (gw.Lmax > 0) {
        std::fprintf(gw.result, "\n %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0" "C", gw.Lmax);
        log_entry(gw, "\n4 %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0" "C", gw.Lmax);
    } else {
        std::fprintf(gw.result,
                     "\n %d    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  Berechnungsdauer "
                     "vergr\xF6\xDF" "ern",
                     -1);
        log_entry(gw,
                  "\n4 %d    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  Berechnungsdauer "
                  "vergr\xF6\xDF" "ern",
                  -1);
    }
    if (gw.Lmax_mean > 0) {
        std::fprintf(gw.result,
                     "\n %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0"
                     "C - Mittelwert \xFC" "ber GW M\xE4" "chtigkeit",
                     gw.Lmax_mean);
        log_entry(gw,
                  "\n4 %lf    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0"
                  "C - Mittelwert \xFC" "ber GW M\xE4" "chtigkeit",
                  gw.Lmax_mean);
    } else {
        std::fprintf(gw.result,
                     "\n %d    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  "
                     "Berechnungsdauer vergr\xF6\xDF" "ern",
                     -1);
        log_entry(gw,
                  "\n4 %d    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  "
                  "Berechnungsdauer vergr\xF6\xDF" "ern",
                  -1);
    }
}

void release_model(Gw& gw) {
    for (GridArray* g : {&gw.diff_xz, &gw.temp_xz, &gw.temp_xz_new, &gw.temp_ground, &gw.dx_step, &gw.x_step,
                         &gw.temp_mean_xmon})
        free_grid(*g);
    for (std::vector<double>* v : {&gw.dz, &gw.QB, &gw.TEB, &gw.T_BC}) {
        v->clear();
        v->shrink_to_fit();
    }
}

}  // namespace

int run_simulation(Gw& gw, const char* input_path, const char* result_path) {
    gw.log = std::fopen("log.txt", "w");
    if (gw.log == nullptr) {
        std::puts("\n    CANNOT OPEN LOG FILE  ");
        return 1;
    }
    gw.result = std::fopen(result_path, "w");
    if (gw.result == nullptr) return log_error(gw, 1, "\n0    CANNOT OPEN OUTPUT FILE  \n");

    const int code = setup_model(gw, input_path);
    if (code != 0) return code;

    TransportWork work;
    if (const int c = prepare_transport(gw, work); c != 0) return c;

    // Progress ruler: one star per simulated year; the second row grows against it.
    std::printf("\n");
    for (int iy = 1; iy <= gw.year + 1; ++iy) std::printf("*");
    std::printf("\n");
    std::fflush(stdout);

    // Working triple of the evaluation calls; the writer fills it and the driver never reads it.
    int eval_count = 0;
    double eval_first = 0.0, eval_last = 0.0;

    int im = 1;
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        std::printf("*");
        std::fflush(stdout);
        gw.Lmax = -10.0;
        gw.Lmax_mean = -10.0;
        gw.istep = 0;
        for (im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[im];
            for (int st = 1; st <= gw.step; ++st)
                if (!transport_step(gw, work, im))
                    return log_error(gw, 1,
                                     "\n0 Fehler bei Berechnung: Integrator braucht mehr als %ld Versuchsschritte f\xFCr "
                                     "einen Rechenschritt in Jahr %d Monat %d - ACCUR, DT_MIN und DT_INIT pr\xFC" "fen\n",
                                     varn::kHeunTrialBudget, iy, im);
            // A field that has left the numbers behind would only report undefined values.
            if (!temperatures_finite(gw))
                return log_error(gw, 1,
                                 "\n0 Fehler bei Berechnung: Temperaturen nicht endlich in Jahr %d Monat %d - "
                                 "ACCUR, DT_MIN und Stoffwerte pr\xFC" "fen\n",
                                 iy, im);

            if (iy == gw.year) {
                // The last but one year only fixes the output spacing: magnitudes count.
                gw.Lmax = max2(gw.Lmax, std::fabs(anomaly_extent(gw, 1, gw.istep)));
                if (im == gw.mon) {
                    if (std::fabs(gw.Gdx) < varn::kTiny) gw.Gdx = output_spacing(gw, gw.Lmax);
                    if (const int c = check_output_grid(gw); c != 0) return c;
                    write_header(gw);
                }
            }
            if (iy == gw.year + 1) {
                gw.Lmax = max2(gw.Lmax, anomaly_extent(gw, 1, gw.istep));
                gw.Lmax_mean = max2(gw.Lmax_mean, anomaly_extent(gw, 2, gw.istep));
                write_results(gw, 4, gw.istep, im, eval_count, eval_first, eval_last);
                std::fprintf(gw.result, "\n#    xz Temperaturmatrix f\xFCr MON = %d", im);
                write_results(gw, 2, gw.istep, im, eval_count, eval_first, eval_last);
            }
        }
    }

    // Processor time since the start of the process.
    log_entry(gw, "\n2 ZEIT FUER BERECHNUNG in sec: %12.2f ",
              static_cast<double>(std::clock()) / static_cast<double>(CLOCKS_PER_SEC));

    std::fprintf(gw.result,
                 "\n#    Ausgabe der mittleren GW Temperaturen in x (Grid wie oben) f\xFCr MON Zeilen - z=Zeitachse");
    write_results(gw, 3, gw.istep, im, eval_count, eval_first, eval_last);
    write_extents(gw);
    if (write_results(gw, 5, gw.istep, im, eval_count, eval_first, eval_last) != 0)
        return log_error(gw, 1,
                         "\n0 Fehler bei Berechnung: Integrator braucht mehr als %ld Versuchsschritte in der "
                         "Draufsicht - ACCUR, DT_MIN und DT_INIT pr\xFC" "fen\n",
                         varn::kHeunTrialBudget);
    std::fprintf(gw.result, "\n______________________END FILE________________________");

    release_model(gw);
    log_entry(gw, "\n2 SUCESS - PROGRAMM TERMINATES CORRECT");
    log_close(gw);
    std::fclose(gw.result);
    gw.result = nullptr;
    return 0;
}
