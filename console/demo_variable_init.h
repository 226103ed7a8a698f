// The module console initialisers that start-up calls, in start-up order.
#ifndef DEMO_VARIABLE_INIT_H
#define DEMO_VARIABLE_INIT_H

#define DEMO_VARIABLE_INIT_MODULES(X)                                                                                 \
    X(IIC) X(GPIO) X(TUNER) X(AFE) X(CEC) X(DISPLAY) X(CIPHER) X(FLASH) X(IRRT) X(MHL) X(EXTIN) X(VIDEO) X(VMON)     \
        X(SYNC) X(PM) X(V3D) X(PCMCIA) X(PWM) X(SMC) X(DMX) X(AUDIO) X(AOUT) X(DSC) X(DISPOUT) X(CAP) X(INJPLAY)      \
            X(SI) X(VENC)

// Fills out[] with the address of every initialiser above, as declared in the
// including file.
#define DEMO_TAKE_INIT(M) out[i++] = &::QZ_DEMO_SCRIPT_##M##_VariableInit;
#define DEMO_VARIABLE_INIT_FILL(out)                                                                                   \
    do {                                                                                                               \
        unsigned i = 0;                                                                                                \
        DEMO_VARIABLE_INIT_MODULES(DEMO_TAKE_INIT)                                                                     \
    } while (0)

namespace demo_symbols {

using demo_init_fn = void (*)();

// The initialiser of each module above, in order; null where the module's code
// is not linked. Either linkage is looked for, as module sources may declare
// theirs extern "C".
void demo_variable_inits_cxx(demo_init_fn out[]);
void demo_variable_inits_c(demo_init_fn out[]);

// Calls every linked initialiser in order.
void demo_variable_init_all();

} // namespace demo_symbols

#endif // DEMO_VARIABLE_INIT_H
