// The idle lock: while a login is required and somebody is signed in, the user is signed out
// after the stored minutes without a pointer press or movement, a key press or a wheel turn.
import { effect } from '@preact/signals';
import { errorText } from '../lib/text';
import { unlocked } from '../stores/gate';
import { idleMinutes, lock } from '../stores/privacy';
import { session } from '../stores/session';

const ACTIVITY = ['pointerdown', 'pointermove', 'keydown', 'wheel'] as const;
/** The longest wait a timer holds; longer locks wait this long. */
const MAX_TIMER_MS = 2_147_483_647;

/** Runs the lock whenever its conditions hold, again after each change of them; answers the stop. */
export function watchIdleLock(): () => void {
  return effect(() => {
    const status = session.value;
    const minutes = idleMinutes.value;
    if (!unlocked.value || !status?.loginRequired || !status.current || !(minutes > 0)) return;

    const wait = Math.min(minutes * 60_000, MAX_TIMER_MS);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = () => {
      clearTimeout(timer);
      for (const name of ACTIVITY) window.removeEventListener(name, restart, true);
    };
    const expire = () => {
      stop();
      lock().catch((err) => console.error('[bloqueio] falha ao sair:', errorText(err)));
    };
    function restart() {
      clearTimeout(timer);
      timer = setTimeout(expire, wait);
    }
    for (const name of ACTIVITY) window.addEventListener(name, restart, { capture: true, passive: true });
    restart();
    return stop;
  });
}
