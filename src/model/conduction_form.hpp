#pragma once
// The conduction form of a run, chosen once when the model is built: the established form
// (an exchange divided by the summed size of the pair, the layers nodes Gdz apart below the
// surface) or the consistent form (a finite-volume balance, each zone as thick as the input
// gives it). Every piece of the model that differs between the two asks the model's form
// through this interface; none reads the command line's choice.
#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "numerics/heun.hpp"

struct HeatBudget;
struct TransportWork;

class ConductionForm {
public:
    virtual ~ConductionForm() = default;

    // Layer thicknesses, dz holding Gdz in every row on entry.
    virtual void set_layer_thicknesses(const CheckedInputs& in, Model& model) const = 0;
    // Depth of layer k (m) below the surface: its node, or its centre.
    virtual double layer_depth(const CheckedInputs& in, const Model& model, int k) const = 0;
    // Depth of the water table (m) as the layers place it.
    virtual double water_table_depth(const CheckedInputs& in, const Model& model) const = 0;
    // Doubles the form keeps for a grid of ncol columns and nz layers beyond the shared arrays.
    virtual double own_storage_doubles(double ncol, double nz) const = 0;
    // The aquifer's coefficient d of the lateral conduction as the slopes use it, for the
    // lateral spacing Gdx.
    virtual double lateral_coefficient(double d, double Gdx) const = 0;

    // One calculation step of the undisturbed ground temperature: integrates profile (one-based,
    // nz layers) over dt_step with the surface temperature in force in run.
    virtual HeunOutcome vertical_step(const CheckedInputs& in, const Model& model, const RunState& run,
                                      HeunScratch& scratch, double* profile, double dt_step, double dt_ref) const = 0;

    // Sizes the form's own factors in work. Throws std::bad_alloc when they cannot be had.
    virtual void prepare(const CheckedInputs& in, const Model& model, TransportWork& work) const = 0;
    // Carries the field onto the column layout of step istep.
    virtual void remap(const Model& model, RunState& run, int istep) const = 0;
    // True when the well's water enters the columns next to it by the advective shift, as any
    // other water enters a column; false when the two well columns hold the well's water.
    virtual bool water_enters_by_shift() const = 0;
    // Conduction of the field over one calculation step; budget, when given, watches the
    // surface and bottom fluxes.
    virtual HeunOutcome conduct(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                HeatBudget* budget) const = 0;
};

// The two forms, and the one a run's option names.
const ConductionForm& established_conduction();
const ConductionForm& consistent_conduction();
const ConductionForm& conduction_form(Conduction c);

// The model's form: the one chosen when it was built, the established one when none was.
inline const ConductionForm& conduction_of(const Model& model) {
    return model.conduction != nullptr ? *model.conduction : established_conduction();
}
