// The two conduction forms behind model/conduction_form.hpp.
#include <cstddef>

#include "model/column_remap.hpp"
#include "model/conduction_consistent.hpp"
#include "model/conduction_form.hpp"
#include "model/conservative_remap.hpp"
#include "model/ground_temperature.hpp"
#include "model/layers.hpp"
#include "model/transport_step.hpp"

namespace {

std::size_t sz(int n) { return static_cast<std::size_t>(n); }

// The model's established form: every layer Gdz thick, its node Gdz below the one above it, the
// exchange between two cells divided by their summed size.
class EstablishedForm final : public ConductionForm {
public:
    void set_layer_thicknesses(const CheckedInputs&, Model&) const override {}

    double layer_depth(const CheckedInputs& in, const Model&, int k) const override {
        double z = 0.0;
        for (int i = 0; i < k; ++i) z = z + in.Gdz;
        return z;
    }

    // The layers are nodes Gdz apart below the surface node: the water table lies half a layer
    // below the last unsaturated node.
    double water_table_depth(const CheckedInputs& in, const Model& model) const override {
        const int unsat = model.nzA - model.nzpu;
        return (unsat + 0.5) * in.Gdz;
    }

    double own_storage_doubles(double, double) const override { return 0.0; }

    double lateral_coefficient(double d, double) const override { return d; }

    HeunOutcome vertical_step(const CheckedInputs& in, const Model& model, const RunState& run, HeunScratch& scratch,
                              double* profile, double dt_step, double dt_ref) const override {
        const auto rhs = [&](double t, const double* y, double* dydt) { rhs_vertical(in, model, run, t, y, dydt); };
        return integrate_adaptive(scratch, model.nz, dt_step, 0.0, profile, in.ACCUR, dt_ref * in.DT_INIT,
                                  dt_ref * in.DT_MIN, rhs);
    }

    void prepare(const CheckedInputs&, const Model&, TransportWork&) const override {}

    void remap(const Model& model, RunState& run, int istep) const override { remap_columns(model, run, istep); }

    bool water_enters_by_shift() const override { return false; }

    HeunOutcome conduct(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                        HeatBudget* budget) const override {
        return conduct_field_established(in, model, run, work, budget);
    }
};

// The finite-volume balance (model/conduction_consistent.hpp): each zone as thick as the input
// gives it, the layers' centres at half their thickness, the heat a cell gains the heat its
// neighbour loses, the columns remapped by their overlaps.
class ConsistentForm final : public ConductionForm {
public:
    // Each zone's thickness from the input, evenly over the layers the rounding gave it. A zone
    // without layers cannot be placed (the grid warnings report it).
    void set_layer_thicknesses(const CheckedInputs& in, Model& model) const override {
        const bool full = fully_penetrating(in);
        const int unsat = model.nzA - model.nzpu;
        const struct {
            int first, count;
            double thickness;
        } zones[] = {{1, unsat, in.A},
                     {unsat + 1, model.nzpu, full ? 0.0 : in.zB},
                     {model.nzA + 1, model.nzH, full ? in.H : in.LFB},
                     {model.nzA + model.nzH + 1, model.nzS, in.nst}};
        for (const auto& z : zones)
            if (z.count > 0 && z.thickness > 0.0)
                for (int k = z.first; k < z.first + z.count; ++k) model.dz[sz(k)] = z.thickness / z.count;
        // The row below the section is as thick as the lowest layer.
        model.dz[sz(model.nz + 1)] = model.dz[sz(model.nz)];
    }

    double layer_depth(const CheckedInputs&, const Model& model, int k) const override {
        double z = 0.0;
        for (int i = 1; i < k; ++i) z += model.dz[sz(i)];
        return k == 0 ? 0.0 : z + 0.5 * model.dz[sz(k)];
    }

    // The water table lies at the bottom of the unsaturated layers.
    double water_table_depth(const CheckedInputs&, const Model& model) const override {
        return model_zones(model).unsaturated;
    }

    double own_storage_doubles(double ncol, double nz) const override { return consistent_work_doubles(ncol, nz); }

    double lateral_coefficient(double d, double Gdx) const override { return d / Gdx; }

    HeunOutcome vertical_step(const CheckedInputs& in, const Model& model, const RunState& run, HeunScratch& scratch,
                              double* profile, double dt_step, double dt_ref) const override {
        const auto rhs = [&](double t, const double* y, double* dydt) {
            rhs_vertical_consistent(in, model, run, t, y, dydt);
        };
        return integrate_adaptive(scratch, model.nz, dt_step, 0.0, profile, in.ACCUR, dt_ref * in.DT_INIT,
                                  dt_ref * in.DT_MIN, rhs);
    }

    void prepare(const CheckedInputs& in, const Model& model, TransportWork& work) const override {
        prepare_consistent(in, model, work.consistent);
    }

    void remap(const Model& model, RunState& run, int istep) const override {
        remap_columns_conservative(model, run, istep);
    }

    bool water_enters_by_shift() const override { return true; }

    HeunOutcome conduct(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                        HeatBudget* budget) const override {
        return conduct_field_consistent(in, model, run, work, budget);
    }
};

}  // namespace

const ConductionForm& established_conduction() {
    static const EstablishedForm form;
    return form;
}

const ConductionForm& consistent_conduction() {
    static const ConsistentForm form;
    return form;
}

const ConductionForm& conduction_form(Conduction c) {
    return c == Conduction::consistent ? consistent_conduction() : established_conduction();
}
