/* System properties as the Android programs call them. The store is the simulated device's
 * state/props/ folder: a file per key holding its value, replaced atomically, so that one
 * process sees what another set. */
#ifndef QZPROPS_H
#define QZPROPS_H

#ifdef __cplusplus
extern "C" {
#endif

#define PROP_KEY_MAX 32
#define PROP_VALUE_MAX 92

/* Copies the value of `key` (at most PROP_VALUE_MAX - 1 bytes and a NUL) to `value`, or
 * `default_value` (may be null) when the key is unset; gives the length copied. */
int property_get(const char* key, char* value, const char* default_value);
/* Sets `key` to `value`; 0 on success, -1 for a key or value that cannot be stored (a key is
 * letters, digits, '.', '_' and '-', shorter than PROP_KEY_MAX; a value shorter than
 * PROP_VALUE_MAX). */
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif

#endif /* QZPROPS_H */
