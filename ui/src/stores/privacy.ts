// Privacy mode and the idle lock's minutes, both kept in local storage.
import { effect, signal } from '@preact/signals';
import { STORAGE_KEYS, readStored, writeStored } from '../lib/storage';
import { logout } from './session';

export const DEFAULT_IDLE_MINUTES = 10;

/** The stored minutes; 10 when nothing is stored or the text is not a number. */
export function storedIdleMinutes(stored: string | null): number {
  if (stored === null || stored.trim() === '') return DEFAULT_IDLE_MINUTES;
  const minutes = Number(stored);
  return Number.isFinite(minutes) ? minutes : DEFAULT_IDLE_MINUTES;
}

export const privacy = signal(readStored(STORAGE_KEYS.privacy) === '1');
export const idleMinutes = signal(storedIdleMinutes(readStored(STORAGE_KEYS.idleMinutes)));

export function togglePrivacy(): void {
  privacy.value = !privacy.value;
  writeStored(STORAGE_KEYS.privacy, privacy.value ? '1' : '0');
}

/** Minutes without input before the app signs the user out; 0 turns the lock off. */
export function setIdleMinutes(minutes: number): void {
  idleMinutes.value = minutes;
  writeStored(STORAGE_KEYS.idleMinutes, String(minutes));
}

/** Signs the current user out, which brings back the login. */
export function lock(): Promise<unknown> {
  return logout();
}

/**
 * Keeps the privacy mark on the document's root in step with the mode. Called by the main module
 * before the first display, so that amounts never show unblurred for a moment.
 */
export function markPrivacy(): () => void {
  return effect(() => {
    document.documentElement.toggleAttribute('data-privacy', privacy.value);
  });
}
