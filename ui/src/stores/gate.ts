// The application gate: loads the family, the preferences and the session, and tells
// whether the user may see the application.
import { computed, effect, signal } from '@preact/signals';
import { errorText } from '../lib/text';
import { family, loadFamily } from './family';
import { loadPreferences } from './preferences';
import { loadSession, session } from './session';

export type GateState = { kind: 'loading' } | { kind: 'ready' } | { kind: 'failed'; error: string };

export const gateState = signal<GateState>({ kind: 'loading' });

let generation = 0;

/** Loads the family and the preferences together, then the session when a family exists. */
export async function loadAppGate(): Promise<void> {
  const mine = ++generation;
  gateState.value = { kind: 'loading' };
  try {
    const [found] = await Promise.all([loadFamily(), loadPreferences()]);
    if (found) await loadSession();
    if (mine === generation) gateState.value = { kind: 'ready' };
  } catch (err) {
    if (mine === generation) gateState.value = { kind: 'failed', error: errorText(err) };
  }
}

let sessionLoading = false;

/** Loads the session whenever the gate is ready, a family exists and no session is loaded yet. */
export function watchSession(): () => void {
  return effect(() => {
    if (gateState.value.kind !== 'ready' || !family.value || session.value || sessionLoading) return;
    sessionLoading = true;
    const mine = generation;
    loadSession()
      .catch((err) => {
        if (mine === generation) gateState.value = { kind: 'failed', error: errorText(err) };
      })
      .finally(() => {
        sessionLoading = false;
      });
  });
}

/** The gate is passed: the family exists and nobody needs to sign in, or somebody did. */
export const unlocked = computed(() => {
  const status = session.value;
  return (
    gateState.value.kind === 'ready' &&
    family.value !== null &&
    status !== null &&
    (!status.loginRequired || status.current !== null)
  );
});
