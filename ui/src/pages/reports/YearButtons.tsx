// "Ano anterior" and "Próximo ano" of the year pages; not printed.
import { ChevronLeft, ChevronRight } from 'lucide-preact';
import { Button } from '../../components/Button';
import { noPrint } from '../../components/markers';

export function YearButtons({ onMove }: { onMove: (by: number) => void }) {
  return (
    <div class="vm-year-buttons" {...noPrint}>
      <Button variant="outline" size="icon" aria-label="Ano anterior" title="Ano anterior" onClick={() => onMove(-1)}>
        <ChevronLeft size={18} aria-hidden="true" />
      </Button>
      <Button variant="outline" size="icon" aria-label="Próximo ano" title="Próximo ano" onClick={() => onMove(1)}>
        <ChevronRight size={18} aria-hidden="true" />
      </Button>
    </div>
  );
}
