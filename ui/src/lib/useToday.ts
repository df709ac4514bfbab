// Today's local date for a component that stays on screen across midnight.
import { useEffect, useState } from 'preact/hooks';
import { today } from './dates';

/** How often the date is looked at: a minute late at most, and nothing drawn again meanwhile. */
const CHECK_MS = 60_000;

/** Today's date (YYYY-MM-DD), changing when the day turns. */
export function useToday(): string {
  const [day, setDay] = useState(() => today());
  useEffect(() => {
    const timer = setInterval(() => setDay(today()), CHECK_MS);
    return () => clearInterval(timer);
  }, []);
  return day;
}
