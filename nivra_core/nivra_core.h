/* The two functions of a model core, as the extension module calls them.
 * A core provides both under these plain names with C linkage; the
 * floating-point parameters are single precision at the interface itself. */
#ifndef NIVRA_CORE_H
#define NIVRA_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the address of doubles that the core keeps owning, or null. */
double *model(float a1, float a2, float a3, float a4, float a5, float a6, float a7,
              float a8, float a9, float a10, float a11, float a12, float a13,
              float a14, float a15, float a16, float a17, float a18, float a19,
              int a20);

int checkWaterBalance(float b1, float b2, float b3, float b4, float b5, float b6,
                      float b7);

#ifdef __cplusplus
}
#endif

#endif
